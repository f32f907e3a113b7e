#pragma once

class wxFile;

// Hints to the system about how a file is used. They change no byte read or written, and where
// the system knows no such hint they do nothing.

// The file will be read from start to end: the system may read further ahead of each read.
void AdviseSequentialReading(const wxFile& file);
