// "Lights" files: a written file reads back whole, damaged files are refused
// with a message naming the fault (keeping what was read before it), and the
// key tracks interpolate between their keys and extrapolate beyond them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "scene/lights/anim_light_info.h"

namespace
{
using namespace NGScene;

CAnimLightInfo MakeTorch()
{
	CAnimLightInfo info;
	info.framesPerSecond = 10;
	info.activeStart = 0;
	info.activeEnd = 2;
	info.positionKeys = {{0, CVec3(0, 0, 1)}, {20, CVec3(2, 0, 1)}};
	info.colorKeys = {{0, CVec3(1, 0.5f, 0)}};
	info.radiusKeys = {{0, 4.0f}, {10, 8.0f}, {20, 4.0f}};
	return info;
}

TEST(LightsFileTest, AWrittenFileReadsBackWhole)
{
	const nstl::vector<uint8_t> bytes = WriteLightsFile(MakeTorch());
	CAnimLightInfo info;
	nstl::string error;
	ASSERT_TRUE(ReadLightsFile(bytes.data(), static_cast<int>(bytes.size()), &info, &error)) << error.c_str();
	EXPECT_EQ(info.framesPerSecond, 10.0f);
	EXPECT_EQ(info.activeEnd, 2.0f);
	ASSERT_EQ(info.positionKeys.size(), 2u);
	EXPECT_EQ(info.positionKeys[1].frame, 20);
	EXPECT_EQ(info.positionKeys[1].value, CVec3(2, 0, 1));
	ASSERT_EQ(info.radiusKeys.size(), 3u);
	EXPECT_EQ(info.radiusKeys[1].value, 8.0f);
	EXPECT_EQ(info.colorKeys.size(), 1u);
}

// A file of the chunks the writer gives, for faults the writer cannot make.
nstl::vector<uint8_t> Chunks(const std::function<void(IBinSaver &)> &body)
{
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		body(saver);
	}
	nstl::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
	memcpy(bytes.data(), stream.GetBuffer(), bytes.size());
	return bytes;
}

// A radius track (chunk 6) with this count and these raw key bytes.
nstl::vector<uint8_t> RadiusTrack(int32_t count, const std::string &keys, float end = 2)
{
	return Chunks([&](IBinSaver &s) {
		float fps = 10;
		s.Add(1, &fps);
		s.Add(3, &end);
		s.StartChunk(6, 1);
		s.StartChunk(2, 1);
		s.DataChunk(1, &count, 4, 1);
		if (!keys.empty())
			s.DataChunk(2, const_cast<char *>(keys.data()), static_cast<int>(keys.size()), 1);
		s.FinishChunk();
		s.FinishChunk();
	});
}

std::string RadiusKeys(std::initializer_list<std::pair<int16_t, float>> keys)
{
	std::string bytes;
	for (const auto &[frame, value] : keys)
	{
		bytes.append(reinterpret_cast<const char *>(&frame), 2);
		bytes.append(reinterpret_cast<const char *>(&value), 4);
	}
	return bytes;
}

TEST(LightsFileTest, DamagedFilesAreRefusedWithAMessage)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	CAnimLightInfo torch = MakeTorch();
	torch.positionKeys = {{5, CVec3(0, 0, 0)}, {2, CVec3(1, 1, 1)}};
	CAnimLightInfo notANumber = MakeTorch();
	notANumber.colorKeys = {{0, CVec3(nan, 0, 0)}};
	CAnimLightInfo badRate = MakeTorch();
	badRate.framesPerSecond = std::numeric_limits<float>::infinity();
	const std::string garbage = "not a lights file at all";
	const struct
	{
		const char *name;
		nstl::vector<uint8_t> bytes;
		const char *message;
	} cases[] = {
		{"empty", {}, "empty"},
		{"negative count", RadiusTrack(-1, ""), "key count out of range"},
		{"count above the cap", RadiusTrack(MAX_LIGHT_KEYS + 1, ""), "key count out of range"},
		{"keys missing", RadiusTrack(3, RadiusKeys({{0, 1}, {5, 2}})), "fewer keys than its count"},
		{"no key bytes", RadiusTrack(2, ""), "fewer keys than its count"},
		{"frames out of order", WriteLightsFile(torch), "out of frame order"},
		{"key not a number", WriteLightsFile(notANumber), "not a number"},
		{"rate not a number", WriteLightsFile(badRate), "not a number"},
	};
	for (const auto &c : cases)
	{
		CAnimLightInfo info;
		nstl::string error;
		EXPECT_FALSE(ReadLightsFile(c.bytes.data(), static_cast<int>(c.bytes.size()), &info, &error)) << c.name;
		EXPECT_NE(std::string(error.c_str()).find(c.message), std::string::npos) << c.name << ": " << error.c_str();
	}
	// Bytes that are no chunked stream at all read as a file without chunks:
	// no keys, nothing active.
	CAnimLightInfo info;
	nstl::string error;
	ReadLightsFile(garbage.data(), static_cast<int>(garbage.size()), &info, &error);
	EXPECT_TRUE(info.positionKeys.empty() && info.radiusKeys.empty() && info.colorKeys.empty());
}

TEST(LightsFileTest, WhatPrecedesAFaultStays)
{
	// The colour track is damaged: the position track before it stays, the
	// colour track is left empty and the radius track after it is not read.
	CAnimLightInfo torch = MakeTorch();
	torch.colorKeys = {{3, CVec3(1, 1, 1)}, {1, CVec3(0, 0, 0)}};
	const nstl::vector<uint8_t> bytes = WriteLightsFile(torch);
	CAnimLightInfo info;
	nstl::string error;
	EXPECT_FALSE(ReadLightsFile(bytes.data(), static_cast<int>(bytes.size()), &info, &error));
	EXPECT_EQ(info.positionKeys.size(), 2u);
	EXPECT_TRUE(info.colorKeys.empty());
	EXPECT_TRUE(info.radiusKeys.empty());
	EXPECT_EQ(info.activeEnd, 2.0f);
}

TEST(LightsFileTest, KeysInterpolateAndExtrapolate)
{
	const CAnimLightInfo info = MakeTorch();
	const struct
	{
		float frame;
		float radius;
	} cases[] = {{0, 4}, {5, 6}, {10, 8}, {15, 6}, {20, 4}, {25, 2}, {-5, 2}};
	for (const auto &c : cases)
		EXPECT_FLOAT_EQ(SampleKeys(info.radiusKeys, c.frame), c.radius) << c.frame;
	// One key holds for every frame; no key gives zero.
	EXPECT_EQ(SampleKeys(info.colorKeys, 123.0f), CVec3(1, 0.5f, 0));
	EXPECT_EQ(SampleKeys(nstl::vector<SFloatKey>(), 3.0f), 0.0f);
	EXPECT_EQ(SampleKeys(info.positionKeys, 10.0f), CVec3(1, 0, 1));
	// Two keys on one frame: the earlier holds instead of dividing by zero.
	const nstl::vector<SFloatKey> twins = {{4, 1.0f}, {4, 3.0f}};
	EXPECT_EQ(SampleKeys(twins, 4.0f), 1.0f);
}
} // namespace
