#pragma once
// The AI geometry file of a model: the collision and picking shapes the AI
// map loads from "AIGeometries/<n>". Every connected piece of the model's
// meshes becomes a mesh of its own holding only welded positions and the
// piece's triangles, so each is a closed convex model; a skinned piece leans
// rigidly on the bone of its first vertex, and the skeletons and a model
// binding every piece are kept, so the same file serves skinned hulls.
#include <string>

#include "anim/anim_file.h"

namespace NModelc
{
// False with a message when a piece is not closed (its triangles do not use
// every edge once each way), which the tracer could not pair.
bool MakeAIGeometryFile(const NAnimation::SFileInfo &model, NAnimation::SFileInfo *ai, std::string *error);
} // namespace NModelc
