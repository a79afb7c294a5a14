#pragma once
// Imports a glTF 2.0 file (".gltf" with embedded or side buffers, or ".glb")
// into a model file: its meshes (skinned ones in bind space, the others
// placed by their nodes), its one skin as the skeleton, its node names as
// bone names and its animations. Text keys and scalar tracks come from the
// animation's extras:
//   "extras": {"textKeys": [{"time": 0.5, "text": "action"}],
//              "scalarTracks": [{"name": "body.Transparency", "times": [0, 1],
//                                "values": [0, 1], "interpolation": "LINEAR"}]}
#include <string>

#include "anim/anim_file.h"

namespace NModelc
{
// False with a message when the file cannot be read or holds what the model
// format cannot carry (more than one skin, accessors outside their buffers,
// non-triangle primitives, more than four joints per vertex...).
bool ImportGltf(const std::string &path, NAnimation::SFileInfo *file, std::string *error);
} // namespace NModelc
