#pragma once
// The lightmap baker's sky program's inputs, shared by the baker that sets
// them and the device programs that read them: LM_SKY_GROUPS groups of
// three sky directions a pass, group g under the height map at stage
// LMSkyHeightStage(g) (stage 1 is the sum so far), its six lookup rows from
// pixel constant LMSkyRowRegister(g) and its three directions towards the
// sky from LMSkyDirectionRegister(g).
#include <cstdint>

namespace NGfxDevice
{
constexpr int32_t LM_SKY_GROUPS = 4;
constexpr uint32_t LMSkyHeightStage(int32_t group) { return group == 0 ? 0u : uint32_t(group) + 1; }
constexpr uint32_t LMSkyRowRegister(int32_t group) { return group == 0 ? 0u : 12u + 9u * uint32_t(group - 1); }
constexpr uint32_t LMSkyDirectionRegister(int32_t group) { return group == 0 ? 7u : LMSkyRowRegister(group) + 6; }
} // namespace NGfxDevice
