#pragma once
// The consistency rules of a model file: what the reader refuses and the
// writing tools must not produce.
#include "anim/anim_file.h"
#include "misc/nstl/string.h"

namespace NAnimation
{
// True when every cross reference and size of the file agrees: bone parents
// before their children, vertex bytes matching the layout, triangle indices
// below the vertex count, groups inside the triangles, per-vertex bone
// numbers inside the mesh's bindings, bindings naming bones of the skeleton
// of every model that uses the mesh, model references inside the file, and
// key frames of the right width in time order, and every float of the
// vertices, the bones' rest transforms and the keys a finite number.
// Otherwise false with a one-line reason in *error.
bool CheckFileInfo(const SFileInfo &info, nstl::string *error);
} // namespace NAnimation
