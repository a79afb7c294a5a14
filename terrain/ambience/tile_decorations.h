#pragma once
// The decorations of terrain tiles: a tile's decoration key (0 to 127)
// names a list of models and one of four quarter turns about the vertical
// axis; the model is drawn from the list with the geometry random sequence.
#include <cstdint>

#include "misc/matrix.h"

namespace NRender
{
// The model record of a key (0 for a key outside the table) and its
// rotation (no translation) in *rotation.
int32_t PickTileDecoration(uint8_t key, SHMatrix *rotation);
} // namespace NRender
