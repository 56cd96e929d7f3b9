#pragma once

class CLo;

// One slot of the combat manager's persona table: the combat persona that holds it, if any. A
// persona names the slot it holds by index (-1 when it holds none). Constructing a slot clears
// it; the world unload clears every slot that way.
struct SPersonaSlot
{
    CLo *m_ppersona = nullptr; // weak: the persona leaves its slot before it dies
};
