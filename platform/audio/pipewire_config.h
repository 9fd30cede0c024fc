// Which of PipeWire's client configurations makes a client's data thread real-time: it depends
// on the library that runs, not on the headers that the program was built with, since a package
// built against 0.3 runs on 1.4 as well.
#pragma once

// The configuration's name for the library of version `libraryVersion` ("1.4.2"): up to 1.3.80
// client-rt.conf, later client.conf, which loads the real-time module itself and warns of the
// old name. A version that does not read as one is taken for a later one.
const char* realTimeClientConfigFor(const char* libraryVersion);
