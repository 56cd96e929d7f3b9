#include "extern/qvapp/Src/qvmovie.h"

#include <type_traits>

namespace qv {
namespace {

class QvMovieImpl final : public IQvMovie
{
};

static_assert(std::is_trivially_destructible_v<QvMovieImpl>,
              "the table frees the block without a destructor");

} // namespace

IQvMovie *NewMovie()
{
    return new QvMovieImpl;
}

} // namespace qv
