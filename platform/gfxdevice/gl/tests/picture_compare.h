#pragma once
// A drawn frame held against its stored reference PNG within a tolerance:
// llvmpipe's rounding may move a few pixels a little, so a picture matches
// while at most a share of its pixels differ by more than a few steps in a
// channel. A missing reference, or the named variable set to 1 in the
// environment, writes the reference anew and fails, so that it is looked at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfxdevice/gl/tests/png_file.h"

namespace NGfxTest
{
// Pixels whose channels differ by more than nChannelSteps in any of R, G, B.
inline int CountDiffering(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int nChannelSteps = 8)
{
	int count = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i)
		for (int shift = 0; shift < 24; shift += 8)
			if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > nChannelSteps)
			{
				++count;
				break;
			}
	return count;
}

struct SPictureCheck
{
	std::string szReference; // the stored PNG
	std::string szActualName; // the frame is written under this name in the build folder when it differs
	const char *szWriteVariable; // set to 1 in the environment, the reference is written again
	uint32_t nWidth;
	uint32_t nHeight;
	// At most 0.5 % of the pixels may differ by more than 8 in a channel.
	int nChannelSteps = 8;
	uint32_t nShareDivisor = 200;
};

// Whether frame matches the reference; otherwise says why, and leaves the
// frame beside the build (or the new reference in the source tree) to look at.
inline ::testing::AssertionResult MatchesReference(const std::vector<uint32_t> &frame, const SPictureCheck &check)
{
	const char *write = std::getenv(check.szWriteVariable);
	std::vector<uint32_t> reference;
	if ((write != nullptr && std::string(write) == "1") || !ReadPng(check.szReference, &reference, check.nWidth, check.nHeight))
	{
		if (!WritePng(check.szReference, frame, check.nWidth, check.nHeight))
			return ::testing::AssertionFailure() << "the reference picture " << check.szReference << " could not be written";
		return ::testing::AssertionFailure() << "reference picture written to " << check.szReference << "; look at it and run again";
	}
	if (frame.size() != reference.size())
		return ::testing::AssertionFailure() << "the frame has " << frame.size() << " pixels, the reference " << reference.size();
	const int differing = CountDiffering(frame, reference, check.nChannelSteps);
	if (uint32_t(differing) > check.nWidth * check.nHeight / check.nShareDivisor)
	{
		const std::string actual = std::string(ENGINE_BINARY_DIR) + "/" + check.szActualName;
		WritePng(actual, frame, check.nWidth, check.nHeight);
		return ::testing::AssertionFailure() << differing << " pixels differ from " << check.szReference << "; this frame is in " << actual;
	}
	return ::testing::AssertionSuccess();
}
} // namespace NGfxTest
