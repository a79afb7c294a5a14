#pragma once
// Lightmap files: a structure-saver stream without chunk compression whose
// chunk 1 holds the lightmaps holder. Files live in the data folder under
// "bin\lightmaps\%d" (the record number of an arena object set, its default
// state) and "bin\lightmaps\%d_%s_%d_%d" (one object of the set in one pair
// of states); they are written only there, by data-relative names.
//
// Outside input is checked before it is used: a file larger than
// MAX_LIGHTMAP_FILE_BYTES, more than MAX_LIGHTMAP_ATLASES atlases, an atlas
// that is empty or larger than 1024 on a side, or an entry whose atlas,
// corner or density is out of range makes the whole file refused with a
// console line; an object name that could leave the folder (separators,
// "..") gives no file name at all.
#include <cstdint>

#include "lightmaps/lightmaps_holder.h"
#include "misc/nstl/string.h"

class CMemoryStream;

namespace NGScene
{
constexpr int32_t MAX_LIGHTMAP_FILE_BYTES = 64 << 20;
constexpr int32_t MAX_LIGHTMAP_ATLASES = 16;
constexpr int32_t MAX_LIGHTMAP_SIDE = 1024;

// "bin\lightmaps\%d".
nstl::string MakeLightmapFileName(int32_t record);
// "bin\lightmaps\%d_%s_%d_%d"; false (and no name) when the object name is
// empty, longer than 64 characters, or holds a separator, a colon, a control
// character or "..".
bool MakeLightmapStateFileName(int32_t record, const nstl::string &objectName, int32_t first, int32_t second, nstl::string *name);

// The holder as a lightmap file.
void WriteLightmapsHolder(CLightmapsHolder *holder, CMemoryStream *stream);
// The holder of a lightmap file's bytes, or null with the reason in *error.
CObj<CLightmapsHolder> ReadLightmapsHolder(const void *data, int32_t size, nstl::string *error);
// The reason a loaded holder cannot be used, or empty when it can.
nstl::string CheckLightmapsHolder(const CLightmapsHolder &holder);

// Writes the file under its data-relative name; false (with a console line)
// when it cannot be created or written.
bool SaveLightmapsFile(const nstl::string &name, CLightmapsHolder *holder);
// Reads a data-relative file; null when it is missing (quietly) or damaged
// (with a console line).
CObj<CLightmapsHolder> LoadLightmapsFile(const nstl::string &name);
} // namespace NGScene
