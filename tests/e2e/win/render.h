// Reference images of popup texts, drawn the way a user should see them.
#pragma once

namespace e2e {

// render --width W --height H --out FILE.bmp { --text T | --hl T | --newline }...
// lays the texts out left to right, a --newline starting the next line one
// "W" high below: --text black on the popups' ground, --hl white on the
// highlight colour. Returns the exit code.
int render(int argc, char** argv);

}  // namespace e2e
