// The factory: the class each kind makes, the generic material's blend
// settings, and what it keeps of the parameters.
#include <gtest/gtest.h>

#include "misc/class_registry.h"
#include "render/materials/generic_material.h"
#include "render/materials/ground_materials.h"
#include "render/materials/material_factory.h"
#include "render/materials/water_materials.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/textures/color_texture.h"

// Fills SMaterialParams by hand, calls CreateMaterial and inspects the result through its class
// id, casts and getters, without starting a device or drawing. The low four bits of the flags
// choose the class, and the three bits above them choose the blend settings of the generic kind 0.
// Two tests change one params object between calls, so their order of assignments and
// CreateMaterial calls matters.
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGScene;

namespace
{
CObj<IMaterial> Make(uint8_t flags)
{
	SMaterialParams params;
	params.flags = flags;
	return CObj<IMaterial>(params.CreateMaterial());
}
} // namespace

TEST(MaterialFactory, EachKindMakesItsClassAndKindsAboveSixMakeNone)
{
	// The ids are spelled as numbers instead of taken from the classes, so registering a class
	// under another id fails here.
	const struct
	{
		uint8_t kind;
		uint32_t classId;
	} cases[] = {
		{0, 0x2191161},
		{1, 0x20A2170},
		{2, 0x4C2180},
		{3, 0x200BE340},
		{4, 0x2014BAC1},
		{5, 0x1314D3C0},
		{6, 0x1314E480},
	};
	for (const auto &c : cases)
	{
		CObj<IMaterial> material = Make(c.kind);
		ASSERT_TRUE(IsValid(material)) << int(c.kind);
		EXPECT_EQ(NClassRegistry::GetClassId(material.GetPtr()), c.classId) << int(c.kind);
	}
	// The kind has four bits, so 7 to 15 are the values left over. They must give a null material,
	// not fall back to the generic class.
	for (uint8_t kind = 7; kind < 16; ++kind)
		EXPECT_FALSE(IsValid(Make(kind))) << int(kind);
}

TEST(MaterialFactory, BlendBitsChooseModeStateFlagAndAlphaTest)
{
	// Mode 2 is absent because none of these flag values yields it. 0x40 keeps mode 0 and adds the
	// alpha test, while 0x50 to 0x70 behave like 0x00.
	const struct
	{
		uint8_t blend;
		int32_t mode;
		uint8_t stateBits;
		bool flagA;
		bool alphaTested;
		bool sorted;
	} cases[] = {
		{0x00, 0, 0, true, false, false},
		{0x10, 1, 0x10, false, false, false},
		{0x20, 3, 0, true, false, false},
		{0x30, 4, 0x10, false, false, true},
		{0x40, 0, 0, true, true, false},
		{0x50, 0, 0, true, false, false},
		{0x60, 0, 0, true, false, false},
		{0x70, 0, 0, true, false, false},
	};
	for (const auto &c : cases)
	{
		CObj<IMaterial> made = Make(c.blend);
		auto *material = dynamic_cast<CGenericMaterial *>(made.GetPtr());
		ASSERT_NE(material, nullptr);
		EXPECT_EQ(material->GetBlendMode(), c.mode) << int(c.blend);
		EXPECT_EQ(material->GetPassStateBits(), c.stateBits) << int(c.blend);
		EXPECT_EQ(material->GetFlagA(), c.flagA) << int(c.blend);
		EXPECT_EQ(material->IsAlphaTested(), c.alphaTested) << int(c.blend);
		EXPECT_EQ(material->IsSorted(), c.sorted) << int(c.blend);
		// Mode 0 alone does not make a material opaque: 0x40 has mode 0 but is alpha-tested.
		EXPECT_EQ(material->IsOpaque(), c.mode == 0 && !c.alphaTested) << int(c.blend);
	}
}

TEST(MaterialFactory, GenericKeepsWhiteWithoutDiffuseAndTheRecordColourWithIt)
{
	SMaterialParams params;
	params.color = CVec4(0.2f, 0.4f, 0.6f, 1.0f);
	CObj<IMaterial> bare(params.CreateMaterial());
	const CVec4 white = dynamic_cast<CGenericMaterial *>(bare.GetPtr())->GetColour();
	EXPECT_EQ(white.x, 1.0f);
	EXPECT_EQ(white.y, 1.0f);

	params.textures[0] = new CColorTexture(CVec4(1, 0, 0, 1));
	CObj<IMaterial> textured(params.CreateMaterial());
	auto *material = dynamic_cast<CGenericMaterial *>(textured.GetPtr());
	EXPECT_EQ(material->GetColour().y, 0.4f);
	EXPECT_EQ(material->GetDiffuse(), params.textures[0].GetPtr());
}

TEST(MaterialFactory, EnvironmentIsKeptOnlyWithAReflectionButTheVectorAlways)
{
	// A scale or bias above zero keeps the environment and the mask from slot 2; zero or negative
	// pairs drop both. The pair itself stays readable in z and w either way.
	const struct
	{
		float scale, bias;
		bool kept;
	} cases[] = {{0, 0, false}, {-1, -0.5f, false}, {0.5f, 0, true}, {0, 0.25f, true}};
	for (const auto &c : cases)
	{
		SMaterialParams params;
		params.skyAdapter = new CSkyAdapter;
		params.textures[2] = new CColorTexture(CVec4(1, 1, 1, 1));
		SetReflection(&params, c.scale, c.bias);
		CObj<IMaterial> made(params.CreateMaterial());
		auto *material = dynamic_cast<CGenericMaterial *>(made.GetPtr());
		EXPECT_EQ(material->GetEnvironment() != nullptr, c.kept) << c.scale << " " << c.bias;
		EXPECT_EQ(material->GetReflectionMask() != nullptr, c.kept) << c.scale << " " << c.bias;
		EXPECT_EQ(material->GetReflection().z, c.scale);
		EXPECT_EQ(material->GetReflection().w, c.bias);
	}
}

TEST(MaterialFactory, SpecialKindsKeepLayerAndScrollSpeed)
{
	SMaterialParams params;
	// 0x107 has a bit above the low byte, so a layer kept whole (0x107) can be told from one cut
	// to 7.
	params.valueC = 0x107;
	params.flags = MATERIAL_TRACKS;
	CObj<IMaterial> tracks(params.CreateMaterial());
	EXPECT_EQ(dynamic_cast<CTracksMaterial *>(tracks.GetPtr())->GetLayer(), 0x107);
	params.flags = MATERIAL_CLOUDS;
	SetScrollSpeed(&params, 0.75f);
	CObj<IMaterial> clouds(params.CreateMaterial());
	EXPECT_EQ(dynamic_cast<CCloudsR7Material *>(clouds.GetPtr())->GetScrollSpeed(), 0.75f);
	params.flags = 0;
	CObj<IMaterial> generic(params.CreateMaterial());
	// Only the low byte of the layer.
	EXPECT_EQ(dynamic_cast<CGenericMaterial *>(generic.GetPtr())->GetLayer(), 7);
}
