/*
 * Bends objects by a shear read from a moving point on a greyscale map. The holder loads the map
 * or falls back to a calm one, and its sampler returns the signed difference from calm. Each
 * transformer fixes its direction and map offset when constructed, then recomputes its matrices
 * from the clock, the holder's record and the placement whenever the clock or the placement node
 * changes.
 */
#include "terrain/ambience/wind.h"

#include <cmath>
#include <string>
#include <vector>

#include "console/console_stream.h"
#include "fileio/bin_saver.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream_interface.h"
#include "fileio/file_paths.h"
#include "misc/class_registry.h"
#include "terrain/ambience/wind_map_image.h"

REGISTER_CLASS(NRender::CWindHolder::CLASS_ID, NRender::CWindHolder)
REGISTER_CLASS(NRender::CWindTransformer::CLASS_ID, NRender::CWindTransformer)

namespace NRender
{
namespace
{
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr float SHEAR_SCALE = 0.2f;
// A wind map is a small picture; anything far larger is not one.
constexpr int MAX_MAP_FILE = 64 << 20;

// Refused names and bad contents are reported on the console; a file that does not open just
// returns false here.
bool ReadMapFile(const char *name, CArray2D<uint8_t> *map)
{
	// The name comes from a record, which may come from a saved game.
	if (!NFile::IsDataRelativeName(name))
	{
		GetConsoleOut() << "ERROR: Wind map \"" << name << "\" refused: outside the data folder" << CConsoleStream::EndLine;
		return false;
	}
	CObj<IDataStream> stream = NFile::OpenRead(name, 1);
	if (!IsValid(stream))
		return false;
	const int size = stream->GetSize();
	std::string error;
	// Checked before the buffer is made, since a negative size would convert to an enormous one.
	if (size < 0 || size > MAX_MAP_FILE)
		error = "the file is too large for a wind map";
	else
	{
		std::vector<uint8_t> bytes(static_cast<size_t>(size));
		stream->Seek(0, 0);
		if (size > 0 && stream->Read(bytes.data(), size) != size)
			error = "the file could not be read";
		else if (ReadWindMapImage(bytes.data(), bytes.size(), map, &error))
			return true;
	}
	GetConsoleOut() << "ERROR: Wind map \"" << name << "\" refused: " << error.c_str() << CConsoleStream::EndLine;
	return false;
}
} // namespace

//////////////////////////////////////////////////////////////////////////
// CWindHolder

CWindHolder::CWindHolder(NDb::SWind *_record) : record(_record)
{
	CArray2D<uint8_t> loaded;
	// The tests run in this order so that a null record or an empty name gives calm without an
	// attempt to read.
	if (_record != nullptr && !_record->mapFile.empty() && ReadMapFile(_record->mapFile.c_str(), &loaded))
		TakeMap(loaded);
	else
		SetCalm();
}

CWindHolder::CWindHolder(NDb::SWind *_record, const CArray2D<uint8_t> &source) : record(_record) { TakeMap(source); }

void CWindHolder::TakeMap(const CArray2D<uint8_t> &source)
{
	if (source.GetSizeX() < 2 || source.GetSizeY() < 2)
	{
		SetCalm();
		return;
	}
	map = source;
	valid = 1;
}

void CWindHolder::SetCalm()
{
	// With each texel at 64 every sample comes out as 0, and two texels a side satisfy the
	// sampler's wrapping.
	map.SetSizes(2, 2);
	map.FillEvery(WIND_CALM);
	valid = 0;
}

float CWindHolder::Sample(float x, float y) const
{
	const int width = map.GetSizeX();
	const int height = map.GetSizeY();
	if (width == 0 || height == 0)
		return 0;
	// Floor rather than truncation keeps the fractions from 0 up to 1 for negative points too: x =
	// -0.25 on a map 4 wide blends columns 3 and 0 with fx = 0.75.
	const float fx0 = std::floor(x);
	const float fy0 = std::floor(y);
	const float fx = x - fx0;
	const float fy = y - fy0;
	// Map sides are powers of two; masking keeps any index inside the map.
	const int x0 = int(int64_t(fx0)) & (width - 1);
	// One is added before masking, so the last column's neighbour is column 0.
	const int x1 = int(int64_t(fx0) + 1) & (width - 1);
	const int y0 = int(int64_t(fy0)) & (height - 1);
	const int y1 = int(int64_t(fy0) + 1) & (height - 1);
	const float a = map[y0][x0], b = map[y0][x1], c = map[y1][x0], e = map[y1][x1];
	// Blends along x in both rows, then along y. Halfway between texels of 176 and 64 this gives
	// 120 - 64 = 56; the result lies between -64 and 191.
	return (a + (b - a) * fx) * (1 - fy) + (c + (e - c) * fx) * fy - float(WIND_CALM);
}

int CWindHolder::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(2, &record);
	saver.Add(3, &map);
	saver.Add(4, &valid);
	// A damaged save gives calm rather than a map the sampler cannot read.
	if (saver.IsReading() && (map.GetSizeX() < 2 || map.GetSizeY() < 2))
		SetCalm();
	return 0;
}

CWindHolder *CreateWindHolder(NDb::SWind *record) { return new CWindHolder(record); }

//////////////////////////////////////////////////////////////////////////
// CWindTransformer

CWindTransformer::CWindTransformer(CWindHolder *holder, CCTime *_clock, CFuncBase<SFBTransform> *_node, const SFBTransform &_fixed,
	float _windParameter, bool _placed)
	: clock(_clock), node(_node), fixed(_fixed), pHolder(holder), windParameter(_windParameter), placed(_placed ? 1 : 0)
{
	// Direction and scale are copied now, while Recalc reads speed and strength from the record
	// each time, so a later change of the record's direction does not reach this object.
	const int degrees = holder != nullptr && holder->GetRecord() != nullptr ? holder->GetRecord()->direction : 45;
	direction = CVec2(std::cos(float(degrees) * DEGREES_TO_RADIANS), std::sin(float(degrees) * DEGREES_TO_RADIANS));
	const float scale = holder != nullptr && holder->GetRecord() != nullptr ? holder->GetRecord()->mapScale : 2.0f;
	// Taken once: an object that moves later keeps its place in the gusts.
	CVec3 translation = fixed.forward.GetTranslation();
	if (_node != nullptr)
	{
		// Brings the node up to date before its position is read.
		_node->Refresh();
		translation = _node->GetValue().forward.GetTranslation();
	}
	// World units become texels: at scale 0.5 an object at (4, 2) starts from texel (2, 1).
	mapOffset = CVec2(translation.x * scale, translation.y * scale);
}

bool CWindTransformer::NeedUpdate()
{
	// Both watches are refreshed before the results are combined; a direct || would skip the node
	// whenever the clock had changed.
	const bool clockChanged = clock.Refresh();
	const bool nodeChanged = node.Refresh();
	return clockChanged || nodeChanged;
}

void CWindTransformer::Recalc()
{
	// Without a holder, record or clock the shear stays zero and the object keeps its plain
	// placement.
	const NDb::SWind *record = IsValid(pHolder) ? pHolder->GetRecord() : nullptr;
	float shearX = 0;
	float shearY = 0;
	if (record != nullptr && clock.GetNode() != nullptr)
	{
		// Distance travelled in texels: clock value 1250 at speed 0.002 gives 2.5.
		const float t = float(clock.GetNode()->GetValue()) * record->speed;
		const float w = pHolder->Sample(t * direction.x + mapOffset.x, t * direction.y + mapOffset.y);
		// With strength 4 and parameter 1 this is 0.8, so a map value of 255 shifts a point one
		// unit up by 191 / 255 * 0.8, about 0.6.
		const float k = record->strength * windParameter * SHEAR_SCALE;
		shearX = w * direction.x / 255.0f * k;
		shearY = w * direction.y / 255.0f * k;
	}
	SHMatrix shear = SHMatrix::Identity();
	// The third column multiplies z, so points at height 0 stay put and the shift grows with
	// height.
	shear.m[0][2] = shearX;
	shear.m[1][2] = shearY;
	const SFBTransform placement = node.GetNode() != nullptr ? node.GetNode()->GetValue() : fixed;
	value = placement;
	MultiplyMatrix(&value.forward, placement.forward, shear);
	// World-space vertices are first taken back into the object's frame, then sheared and placed
	// again; otherwise the bend would grow with world height.
	if (placed != 0)
		MultiplyMatrix(&value.forward, value.forward, placement.backward);
	// The backward matrix copied from the placement lacks the shear, so it is rebuilt last from
	// the finished forward one.
	InvertMatrix(&value.backward, value.forward);
}

int CWindTransformer::Serialize(IBinSaver &saver)
{
	// The watches are saved through local pointers, which are handed back to them after reading.
	CObj<CCTime> clockNode = clock.GetNode();
	CObj<CFuncBase<SFBTransform>> placementNode = node.GetNode();
	saver.AddObj(2, &clockNode);
	saver.AddObj(3, &placementNode);
	saver.Add(4, &fixed);
	saver.Add(5, &mapOffset);
	saver.AddPtr(6, &pHolder);
	saver.Add(7, &direction);
	saver.Add(8, &windParameter);
	saver.Add(9, &placed);
	if (saver.IsReading())
	{
		clock.SetNode(clockNode);
		node.SetNode(placementNode);
	}
	return 0;
}

CWindTransformer *CreateWindTransformer(CWindHolder *holder, CCTime *clock, const SFBTransform &placement, float windParameter)
{
	return new CWindTransformer(holder, clock, nullptr, placement, windParameter, false);
}

CWindTransformer *CreateFollowingWindTransformer(CWindHolder *holder, CCTime *clock, CFuncBase<SFBTransform> *node, float windParameter)
{
	// The fixed placement is only a filler here, as the node supplies the position.
	return new CWindTransformer(holder, clock, node, SFBTransform(), windParameter, false);
}
} // namespace NRender
