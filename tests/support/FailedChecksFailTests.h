#pragma once

namespace testkit {

// Installs the toolkit's assertion handler of the test programs: a failed check that no
// CheckCapture takes fails the running test (or, outside any test, the program) with its
// condition, function and place. Without it a failed check is printed and the test passes.
void MakeFailedChecksFailTests();

} // namespace testkit
