#pragma once

// Attach distance of a flight: a + s * b * t + c * t^2 for flight time t and
// speed factor s. Read-only.
struct SAttachTimeFunction
{
    float a, b, c;
};

inline constexpr SAttachTimeFunction g_attachfnDefault = {70.0f, 5.0f, 0.0f};
inline constexpr SAttachTimeFunction g_attachfnEasy = {100.0f, 5.0f, 0.0f};
inline constexpr SAttachTimeFunction g_attachfnHard = {40.0f, 5.0f, 0.0f};
