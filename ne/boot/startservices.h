#pragma once

namespace qv {

// Creates the platform service table and hands the platform services their engine-side
// interfaces; on failure destroys the table again and returns false.
bool StartServices();

} // namespace qv
