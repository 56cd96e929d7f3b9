#pragma once

class CBasic;

// Headings of sticks in the world: a stick direction measured against the camera the object
// views through, and an object's own facing. Angles in radians, wrapped to [-pi, pi]. Main thread.

// atan2 of the object's forward axis (y over x); 0 without a placed object.
float RadFacingHeading(CBasic *pobj);
// The heading of a stick vector (x right, y up) turned into the horizontal frame of the object's
// view (else the main view, else the world axes). Without the stick or with magnitude 0, the
// object's facing heading.
float RadStickHeading(CBasic *pobj, bool fUseStick, float mag, float x, float y);
