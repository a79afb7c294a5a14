#pragma once
// The list of textured rectangles that every 2D drawing path produces: the
// unit the 2D scene, the layouts and the software compositor pass around.
#include <cstdint>

#include "misc/nstl/vector.h"

class IBinSaver;

struct SRectList
{
	struct SRect
	{
		// Corner and size in screen pixels before the draw call's offset; the
		// corners are ordered by minimum and maximum, so a size may be negative.
		float x = 0;
		float y = 0;
		float w = 0;
		float h = 0;
		// Source rectangle in texels of the texture drawn from.
		float srcLeft = 0;
		float srcTop = 0;
		float srcRight = 0;
		float srcBottom = 0;
		// ARGB, multiplied with the texture.
		uint32_t color = 0xFFFFFFFFu;

		int Serialize(IBinSaver &saver);
	};

	nstl::vector<SRect> rects;
	// 0 sends the list to the first batcher of the 2D scene, anything else to
	// the second; also the depth of every vertex of the list.
	float depth = 0;

	void Add(float x, float y, float w, float h, float srcLeft, float srcTop, float srcRight, float srcBottom, uint32_t color)
	{
		rects.push_back(SRect{x, y, w, h, srcLeft, srcTop, srcRight, srcBottom, color});
	}
	int Serialize(IBinSaver &saver);
};
