// What the NFS rule operations share inside: the export-entry library held
// loaded for one operation, and the rule of a client host.
#pragma once

#include "qorv_nfs.h"

namespace nfs
{

// The loaded export-entry library, process-wide; null when not loaded.
extern void *g_pExportLib;

// Loads the library for the scope of one read; unloads it when it goes.
class Library
{
  public:
    Library() = default;
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
    ~Library() { Unload(); }
    // False (logged) when the library or a function cannot be had.
    bool Load();
    void Unload();
    PFNSETEXPORTENT pfnSet = nullptr;
    PFNGETEXPORTENT pfnGet = nullptr;
    PFNENDEXPORTENT pfnEnd = nullptr;

  private:
    bool loaded_ = false;
};

// Whether a client host may be written into an exports file: not empty,
// not starting with '-', and without white space, control characters, '(',
// ')', '"', '#', ',' or '\' (any of which would end the host early and let
// the rest of the text be read as options or as further clients, be read
// back as another byte, or make the host the path's default options; an
// empty host would be the world).
bool HostIsWritable(const char *szHost);
// The same for the text of an option (a mount point, a location, a uuid),
// which may be empty: nothing in it may end the option, the client entry
// or its line.
bool OptionIsWritable(const char *szText);

} // namespace nfs
