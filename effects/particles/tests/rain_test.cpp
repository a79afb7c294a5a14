// Rain: no drops in the first 1024 ms after it starts and a drop in every
// slot from the second 1024 ms on; the grid follows the camera (its centre
// shifted with height); every drop checked against a plain reference of
// the slot hash; a filter that rejects everything leaves no drops; and the
// quads are thin streaks along each drop's direction.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "effects/particles/particle_filter.h"
#include "effects/particles/rain_effect.h"
#include "misc/class_registry.h"

LINK_REGISTRATION_UNIT(EffectsParticles)

using namespace NGScene;

namespace
{
const int64_t TABLE[32] = {17, 43, 456, 942, 32, 234, 865, 95, 321, 47, 909, 284, 543, 396, 193, 120,
	98, 784, 633, 10, 259, 77, 118, 66, 921, 849, 356, 80, 475, 235, 213, 826};

// Two's complement AND on 64-bit integers, as the hash's 32-bit words.
int64_t And(int64_t a, int64_t mask) { return int64_t(uint64_t(a) & uint64_t(mask)); }

struct SDrop
{
	double x, y, z;
	int texture;
	double dx, dy;
};

// The drop of slot (cx, cy) at time now, or false for an empty slot; full rain.
bool ReferenceDrop(int64_t cx, int64_t cy, uint32_t now, const CVec3 &camera, SDrop *drop)
{
	const int64_t phase = And(TABLE[And(cx * cx + cy, 31)] + 13 * cy + 172 * cx, 0xFFFF);
	const double v = double(phase) + double(float(now) * 0.09765625f);
	const int64_t f = std::llrint(v * 0.005);
	const double within = v - 200.0 * double(f);
	const double z0 = 40 - 0.5 * within;
	const int64_t band = std::llrint((camera.z - z0) / 60.0);
	const int64_t jx = And(-59 * f, 255) - 128, jy = And(67 * f, 255) - 128, jz = And(-127 * f, 255) - 128;
	drop->x = 0.5 * double(cx) + 0.1 * within + double(jx) / 256;
	drop->y = 0.5 * double(cy) + 0.2 * within + double(jy) / 256;
	drop->z = 60.0 * double(band) + z0 + 0.078125 * double(jz);
	drop->texture = int(f & 3);
	drop->dx = 0.2 * double(And(TABLE[And(cx * cx, 31)], 31)) / 31 - 0.3;
	drop->dy = 0.2 * double(And(TABLE[And((cx + cy) * cy, 31)], 31)) / 31 - 0.5;
	return true;
}

class CRejectAll : public CObjectBase, public IParticleFilter
{
	OBJECT_NOCOPY_METHODS(CRejectAll);

public:
	void Filter(const std::vector<CVec3> &positions, const std::vector<uint8_t> &, std::vector<uint8_t> *drop) override { drop->assign(positions.size(), 1); }
};
} // namespace

TEST(Rain, NoDropsInTheFirstSecondThenEverySlot)
{
	SRainDrops drops;
	const CVec3 camera(10, 20, 40);
	MakeRainDrops(5000 + 1023, 5000, camera, &drops);
	EXPECT_TRUE(drops.positions.empty());
	MakeRainDrops(5000 + 1024, 5000, camera, &drops);
	EXPECT_EQ(drops.positions.size(), 81u * 81u);
	MakeRainDrops(5000 + 60000, 5000, camera, &drops);
	EXPECT_EQ(drops.positions.size(), 81u * 81u);
}

TEST(Rain, DropsFollowTheSlotHashAroundTheCamera)
{
	// Rows: camera, grid centre (gx, gy) the rules give for it.
	const struct
	{
		CVec3 camera;
		int64_t gx, gy;
	} cases[] = {{CVec3(10, 20, 40), 20, 40}, {CVec3(10, 20, 50), 24, 48}, {CVec3(-33.3f, 7.9f, 12), -78, -7}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.gx);
		SRainDrops drops;
		const uint32_t now = 123457;
		MakeRainDrops(now, 1000, c.camera, &drops);
		ASSERT_EQ(drops.positions.size(), 6561u);
		size_t i = 0;
		for (int64_t r = -40; r <= 40; ++r)
			for (int64_t cx = c.gx - 40; cx <= c.gx + 40; ++cx, ++i)
			{
				SDrop d;
				ReferenceDrop(cx, c.gy + r, now, c.camera, &d);
				ASSERT_NEAR(drops.positions[i].x, d.x, 2e-3) << cx;
				ASSERT_NEAR(drops.positions[i].y, d.y, 2e-3) << cx;
				ASSERT_NEAR(drops.positions[i].z, d.z, 2e-3) << cx;
				ASSERT_EQ(drops.textureIndices[i], d.texture);
				ASSERT_NEAR(drops.directions[i].x, d.dx, 1e-5);
				ASSERT_NEAR(drops.directions[i].y, d.dy, 1e-5);
				ASSERT_EQ(drops.directions[i].z, 1.0f);
			}
	}
}

TEST(Rain, AnimatorStartsOnItsFirstRecalcAndFiltersDrops)
{
	CObj<CCTime> clock = new CCTime(7000);
	CObj<CCVec4> camera = new CCVec4(CVec4(10, 20, 40, 1));
	CObj<CRainAnimator> rain = new CRainAnimator(clock, camera, nullptr);
	for (int t = 0; t < 4; ++t)
		rain->GetTextures().push_back(new CCInt(t));
	CRainParticleEffect *effect = dynamic_cast<CRainParticleEffect *>(rain->GetValue());
	ASSERT_TRUE(effect);
	EXPECT_EQ(rain->GetLastTime(), 7000);
	EXPECT_TRUE(effect->positions.empty());
	clock->SetValue(9000);
	rain->Recalc();
	EXPECT_EQ(effect->positions.size(), 6561u);
	// Each drop is a streak 0.033 wide across the view and 1.75 drops long.
	struct COutput : public IParticleOutput
	{
		SCameraFrame frame;
		std::vector<std::array<CVec3, 4>> quads;
		const SCameraFrame *GetCameraFrame() override { return &frame; }
		void AddQuad(const CVec3 corners[4], uint32_t colour, const SQuadUV[4], float) override
		{
			EXPECT_EQ(colour, 0xFFFFFFFFu);
			quads.push_back({corners[0], corners[1], corners[2], corners[3]});
		}
		void GetPointLighting(const std::vector<CVec3> &, std::vector<float> *) override {}
	} output;
	output.frame.position = CVec3(10, 20, 40);
	effect->EmitQuads(&output);
	ASSERT_EQ(output.quads.size(), 6561u);
	for (size_t i = 0; i < output.quads.size(); i += 97)
	{
		EXPECT_EQ(output.quads[i][0], effect->positions[i]);
		EXPECT_NEAR(Length(output.quads[i][1] - output.quads[i][0]), 0.033f, 1e-5f);
		EXPECT_NEAR(Length(output.quads[i][3] - output.quads[i][0]), 1.75f * Length(effect->directions[i]), 1e-4f);
	}
	// Two textures: the drops of textures 2 and 3 are skipped.
	CObj<CRainAnimator> twoTextures = new CRainAnimator(clock, camera, nullptr);
	twoTextures->GetTextures().push_back(new CCInt(0));
	twoTextures->GetTextures().push_back(new CCInt(1));
	CRainParticleEffect *two = dynamic_cast<CRainParticleEffect *>(twoTextures->GetValue());
	
	twoTextures->SetLastTime(7000);
	twoTextures->Recalc();
	size_t low = 0;
	for (uint8_t t : two->textureIndices)
		low += t < 2 ? 1 : 0;
	output.quads.clear();
	two->EmitQuads(&output);
	EXPECT_EQ(output.quads.size(), low);
	EXPECT_LT(low, 6561u);
	// A filter that rejects everything leaves no drop.
	CObj<CRainAnimator> rejecting = new CRainAnimator(clock, camera, new CRejectAll);
	rejecting->SetLastTime(7000);
	CRainParticleEffect *rejected = dynamic_cast<CRainParticleEffect *>(rejecting->GetValue());
	ASSERT_TRUE(rejected);
	EXPECT_TRUE(rejected->positions.empty());
}
