#pragma once

class CLo;
class CSpawnable;
struct SObjectReferenceData;

// The world's answer whether an object, with its owner, passes an object
// reference's target filter: its class id lies in the filter's range.
// The filter's conditions are not evaluated yet: the world's conditions have
// not landed, so a target passes them.
bool FPassesTargetFilter(const SObjectReferenceData *pdata, const CLo *plo, const CSpawnable *pspawnOwner);
