#pragma once

// The movie playback service (service slot 23). Its object holds only its interface and has no
// destructor: the service table frees its block with the engine's operator delete.
namespace qv {

// Playback operations join with the movie player.
class IQvMovie
{
};

IQvMovie *NewMovie();

} // namespace qv
