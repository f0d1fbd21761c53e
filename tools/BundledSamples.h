#pragma once

#include <string>

/// The bundled sample configuration at share/nktools/sample beside the program's bin folder,
/// installed or in the build tree (there a link to the checkout's samples).
const std::string& bundledSampleDirectory();
/// Whether the file lies inside the bundled samples, which are never written.
bool insideBundledSamples(const std::string& file);
