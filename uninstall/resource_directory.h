// The configuration resource found in a module's image, as the loader maps
// it: the headers at the base, each section at its virtual address. The
// resource directory is walked here, bounds-checked, rather than through
// FindResource: the loader checks nothing in it, FindResource picks among
// languages by the user's, and a data entry may claim any address and size.
// The exe walks its own image; install-log lays an exe file out as the
// loader would and walks that, so both read the same bytes.
#ifndef UNINSTALL_RESOURCE_DIRECTORY_H
#define UNINSTALL_RESOURCE_DIRECTORY_H

#include "platform/win_types.h"

enum ResourceSearch {
  kResourceNone,     // the image has no RT_RCDATA resource 1, or there is no image
  kResourceFound,    // exactly one, language neutral, inside its section
  kResourceDamaged,  // any other copy of it, or a part of it outside its section
};

// Looks for the configuration (kConfigResourceType, kConfigResourceId) in
// image, whose headers the loader accepted and whose SizeOfImage bytes may
// be read. Found: one entry of the type, one of the ID below it, and below
// that one entry alone, of language 0 (LANG_NEUTRAL), whose data lies wholly
// inside the section that holds the resource directory; *data and *size
// give it. Damaged: a second entry of the type or of the ID, another
// language or a second one, a table, entry or data outside that section.
ResourceSearch FindConfigurationResource(const BYTE* image, const BYTE** data, DWORD* size);

// The same search for the one resource of type and id, in whichever single
// language it is listed (the version resource, RT_VERSION 1, of an exe that
// the installer maps to tell whose it is).
ResourceSearch FindSingleResource(const BYTE* image, WORD type, WORD id, const BYTE** data,
                                  DWORD* size);

#endif  // UNINSTALL_RESOURCE_DIRECTORY_H
