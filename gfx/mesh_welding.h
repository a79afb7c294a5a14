#pragma once
// Welding of a freshly filled geometry description: vertices that share a
// position (and, for a skinned mesh, the same skin record) get one entry in
// the positions, so that later passes (shadow volumes, skinning on the
// processor) work on unique positions. The packed vertices are never welded;
// the position map ties each of them to its entry.
namespace NGScene
{
class CObjectInfo;
}

namespace NMeshWelding
{
// Expects one position per packed vertex, and one skin record per position
// or a skin array of another size (taken as a mesh without skin: welded by
// position alone and the skins left as they are). Writes the position map
// and replaces the positions (and skins) by the unique ones in order of first
// appearance. Positions are equal when their coordinates compare equal as
// floats, so 0 and -0 weld.
void Weld(NGScene::CObjectInfo *object);
} // namespace NMeshWelding
