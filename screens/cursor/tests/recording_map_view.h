#pragma once
// A map-display view that keeps what the displays hand it: the masks with
// their values, the blends, and the markers as (model, position, heading).
#include <vector>

#include "screens/cursor/map_display_view.h"

namespace NCursorTest
{
class CRecordingMapView : public NUI::IMapDisplayView
{
public:
	struct SMarker
	{
		int32_t model;
		CVec3 position;
		int32_t heading;
	};
	class CMarkerObject : public CObjectBase
	{
		OBJECT_NOCOPY_METHODS(CMarkerObject);
	};

	void SetFogMask(const CArray2D<uint8_t> &mask, float value) override
	{
		masks.push_back(mask);
		values.push_back(value);
	}
	void SetFogBlend(float blend) override { blends.push_back(blend); }
	CObj<CObjectBase> CreateMarker(int32_t model, const CVec3 &position, int32_t heading) override
	{
		markers.push_back(SMarker{model, position, heading});
		return new CMarkerObject();
	}

	std::vector<CArray2D<uint8_t>> masks;
	std::vector<float> values;
	std::vector<float> blends;
	std::vector<SMarker> markers;
};
} // namespace NCursorTest
