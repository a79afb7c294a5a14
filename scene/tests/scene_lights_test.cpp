// The sun from colour nodes and the point lights with their bound and light
// box: what they write into the light state and the light pass's record,
// when they count as changed, the cloud shadows they carry, and their saves.
#include <gtest/gtest.h>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "scene/light_state.h"

// Builds a sun or a point light from constant nodes or plain values, then compares what it hands
// on with those inputs. A sun fills the single-valued fields of the light state and a 20-float
// record, while point lights append entries to the state's static or dynamic list. Where a sun is
// refreshed, AdvanceFrameRing comes first, and a changed node must have its version raised before
// that refresh. The save tests pass a light through a memory stream and question the second object
// that comes out.
LINK_REGISTRATION_UNIT(SceneNodes)
LINK_REGISTRATION_UNIT(SceneLightState)

using namespace NGScene;

namespace NSceneLightsTest
{
namespace
{
CObj<CCVec3> Colour(float r, float g, float b) { return new CCVec3(CVec3(r, g, b)); }

// Stands in for an animation: its value is set by hand instead of being calculated, so a test can
// put the light into any state.
class CShiningLight : public CPtrFuncBase<CAnimLight>
{
	OBJECT_NOCOPY_METHODS(CShiningLight);

public:
	CShiningLight() { pValue = new CAnimLight; }
	// Returns the held value itself and not a copy, so what a test writes here is what the light
	// reads next.
	CAnimLight *Light() { return pValue.GetPtr(); }
};

// Writes the object and reads it back as a new one. Both sides must use the same chunk number, 1,
// and the same type T.
template <class T> CObj<T> SaveAndLoad(T *object)
{
	CMemoryStream stream;
	{
		// The writer lives in this inner scope so that it is gone before the stream is rewound and
		// read.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		CObj<T> held = object;
		saver->AddObj(1, &held);
	}
	stream.Seek(0);
	CObj<T> loaded;
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	saver->AddObj(1, &loaded);
	return loaded;
}

// Keeps the input nodes reachable after the sun is built, so that a test can change one and watch
// the sun react.
struct SSun
{
	CObj<CCVec3> diffuse = Colour(0.5f, 0.4f, 0.3f), sunColour = Colour(1.5f, 1.4f, 1.2f), ambient = Colour(0.1f, 0.2f, 0.3f),
				 back = Colour(0.05f, 0.06f, 0.07f), second = Colour(0.2f, 0.2f, 0.1f);
	// Both cloud nodes stay null unless a test sets them, so the default sun has no cloud shadows.
	CObj<CCMSR> cloudMatrix;
	CObj<CCFloat> cloudTexture;
	// Each call builds a new sun over the same nodes. Replacing a member afterwards reaches only
	// suns made later, while changing a node's value reaches the existing ones too.
	CObj<CDirectionalLight> Make()
	{
		return new CDirectionalLight(diffuse, sunColour, CVec3(0, 0.6f, -0.8f), CVec3(0.6f, 0, -0.8f), 25.0f, ambient, back, second, cloudTexture,
			cloudMatrix);
	}
};

TEST(SceneSun, PassRecordAndLightStateTakeTheNodesValues)
{
	SSun nodes;
	CObj<CDirectionalLight> sun = nodes.Make();
	AdvanceFrameRing();
	sun->Refresh();
	float words[20];
	sun->GetPassLight(words);
	// Word 0 is 1, then come the sun colour, ambient, diffuse, back and second colours, three
	// words each. Words 16 to 18 are the light direction negated: (0, 0.6, -0.8) becomes (0, -0.6,
	// 0.8). The last word is 0.
	const float expected[20] = {1, 1.5f, 1.4f, 1.2f, 0.1f, 0.2f, 0.3f, 0.5f, 0.4f, 0.3f, 0.05f, 0.06f, 0.07f, 0.2f, 0.2f, 0.1f, 0, -0.6f, 0.8f, 0};
	for (int i = 0; i < 20; ++i)
		EXPECT_FLOAT_EQ(words[i], expected[i]) << i;
	// Element 2 holds the reciprocal of the shadow range, here 1 / 25 = 0.04.
	EXPECT_FLOAT_EQ(sun->GetShadowParams()[2], 1.0f / 25.0f);
	// Unlike the light direction, the shadow direction is given back with its sign unchanged.
	EXPECT_EQ(sun->GetShadowDirection(), CVec3(0.6f, 0, -0.8f));
	EXPECT_EQ(sun->GetShadowRange(), 25.0f);

	SPerVertexLightState state;
	sun->AddToLightState(&state);
	EXPECT_EQ(state.diffuseColor, CVec3(0.5f, 0.4f, 0.3f));
	EXPECT_EQ(state.ambientColor, CVec3(0.1f, 0.2f, 0.3f));
	EXPECT_EQ(state.lightDirection, CVec3(0, -0.6f, 0.8f));
	EXPECT_EQ(state.backLight, PackFixed(CVec3(0.05f, 0.06f, 0.07f)));
	EXPECT_EQ(state.secondDiffuse, PackFixed(CVec3(0.2f, 0.2f, 0.1f)));
	EXPECT_EQ(state.lightChange, GetLightChange());
}

TEST(SceneSun, AChangedColourNodeTakesANewLightChangeNumber)
{
	SSun nodes;
	CObj<CDirectionalLight> sun = nodes.Make();
	AdvanceFrameRing();
	sun->Refresh();
	const int version = sun->GetVersion();
	const int32_t change = sun->GetChangeNumber();
	AdvanceFrameRing();
	sun->Refresh();
	EXPECT_EQ(sun->GetVersion(), version); // nothing moved

	// Each of the five colour nodes counts.
	CCVec3 *colours[] = {nodes.diffuse, nodes.sunColour, nodes.ambient, nodes.back, nodes.second};
	int expectedVersion = version;
	int32_t lastChange = change;
	for (CCVec3 *node : colours)
	{
		node->SetValue(node->GetValue() * 0.5f);
		node->IncrementVersion();
		AdvanceFrameRing();
		sun->Refresh();
		// Exactly one version step for each changed node, so five above the start after the loop.
		// The change number below only has to grow.
		EXPECT_EQ(sun->GetVersion(), ++expectedVersion);
		EXPECT_GT(sun->GetChangeNumber(), lastChange);
		lastChange = sun->GetChangeNumber();
	}
	// The cloud nodes take no part.
	nodes.cloudTexture = new CCFloat(1.0f);
	nodes.cloudMatrix = new CCMSR(SHMatrix::Identity());
	// A new sun is needed because the first one was built while both cloud nodes were null.
	CObj<CDirectionalLight> cloudy = nodes.Make();
	AdvanceFrameRing();
	cloudy->Refresh();
	const int cloudyVersion = cloudy->GetVersion();
	nodes.cloudMatrix->IncrementVersion();
	nodes.cloudTexture->IncrementVersion();
	AdvanceFrameRing();
	cloudy->Refresh();
	EXPECT_EQ(cloudy->GetVersion(), cloudyVersion);
}

TEST(SceneSun, CloudMatrixOnlyWithACloudTexture)
{
	SSun nodes;
	SHMatrix moved = SHMatrix::Identity();
	moved.m[0][2] = 0.25f;
	nodes.cloudMatrix = new CCMSR(moved);
	SHMatrix m = SHMatrix::Identity();
	// The 7 is a marker: it survives if the call leaves the matrix alone and turns into 1 once a
	// real matrix is written.
	m.m[3][3] = 7;
	EXPECT_FALSE(nodes.Make()->GetCloudMatrix(&m)); // no texture: nothing written
	EXPECT_EQ(m.m[3][3], 7.0f);
	EXPECT_EQ(nodes.Make()->RefreshCloudTexture(), nullptr);

	nodes.cloudTexture = new CCFloat(1.0f);
	ASSERT_TRUE(nodes.Make()->GetCloudMatrix(&m));
	EXPECT_EQ(m.m[0][2], 0.25f);
	EXPECT_EQ(m.m[3][3], 1.0f);
	EXPECT_EQ(nodes.Make()->RefreshCloudTexture(), nodes.cloudTexture.GetPtr());

	nodes.cloudMatrix = nullptr; // a texture without a mover: the identity
	ASSERT_TRUE(nodes.Make()->GetCloudMatrix(&m));
	EXPECT_EQ(m.m[0][2], 0.0f);
}

TEST(SceneSun, SavedWithItsNodesDirectionsAndRange)
{
	SSun nodes;
	nodes.cloudTexture = new CCFloat(2.0f);
	nodes.cloudMatrix = new CCMSR(SHMatrix::Identity());
	CObj<CDirectionalLight> sun = nodes.Make();
	// This call changes the sun, so it stands before the save: 12.2 + 0.5 = 12.7 rounds to an
	// extent of 13.
	sun->GetShadowExtent(12.2f);
	CObj<CDirectionalLight> loaded = SaveAndLoad(sun.GetPtr());
	ASSERT_TRUE(loaded);
	AdvanceFrameRing();
	loaded->Refresh();
	float a[20], b[20];
	sun->GetPassLight(a);
	loaded->GetPassLight(b);
	for (int i = 0; i < 20; ++i)
		EXPECT_FLOAT_EQ(a[i], b[i]) << i;
	EXPECT_EQ(loaded->GetShadowDirection(), sun->GetShadowDirection());
	EXPECT_EQ(loaded->GetShadowRange(), 25.0f);
	EXPECT_FLOAT_EQ(loaded->GetShadowParams()[2], 1.0f / 25.0f);
	EXPECT_EQ(loaded->GetShadowExtent(12.2f), 13.0f); // the kept extent
	SHMatrix m;
	EXPECT_TRUE(loaded->GetCloudMatrix(&m));
	ASSERT_TRUE(dynamic_cast<CCFloat *>(loaded->RefreshCloudTexture()));
}

TEST(ScenePointLight, BoundAndLightBoxFollowPositionAndRadius)
{
	CObj<CPointLight> light = new CPointLight(CVec3(10, 20, 3), 4, CVec3(1, 0.5f, 0.25f));
	EXPECT_EQ(light->GetBound().centre, CVec3(10, 20, 3));
	EXPECT_EQ(light->GetBound().radius, 4.0f);
	EXPECT_EQ(light->GetBound().halfSize, CVec3(4, 4, 4));
	// The light box takes in points within the radius along every axis and
	// nothing beyond it.
	const struct
	{
		CVec3 point;
		bool inside;
	} cases[] = {
		{{10, 20, 3}, true}, {{13.5f, 20, 3}, true}, {{10, 16.5f, 3}, true}, {{10, 20, 6.5f}, true}, {{13.5f, 23.5f, -0.5f}, true},
		{{14.5f, 20, 3}, false}, {{10, 24.5f, 3}, false}, {{10, 20, -1.5f}, false}, {{10, 20, 7.5f}, false},
	};
	// The volume is a box, here x 6 to 14, y 16 to 24 and z -1 to 7. So (13.5, 23.5, -0.5) is
	// inside although it lies about 6.06 from the centre. The probe sphere has radius 0.1, so at x
	// = 14.5 it misses by 0.4.
	for (const auto &c : cases)
		EXPECT_EQ(light->GetVolume().IsSphereVisible(CVec4(c.point.x, c.point.y, c.point.z, 0.1f)), c.inside)
			<< c.point.x << " " << c.point.y << " " << c.point.z;

	// It affects a view that sees its bound.
	CTransformStack view;
	view.SetOrthographic(10, 10, -10, 10);
	view.SetCamera(SHMatrix::Identity());
	view.BuildClipPlanes();
	EXPECT_FALSE(light->IsAffecting(view));
	// This bound reaches from x = 4 to 8 and is seen, while the first light's bound starts only at
	// y = 16.
	CObj<CPointLight> near = new CPointLight(CVec3(6, 0, 0), 2, CVec3(1, 1, 1));
	EXPECT_TRUE(near->IsAffecting(view));
	view.ClearClipPlanes();
	EXPECT_TRUE(light->IsAffecting(view)); // no planes: every light

	SPerVertexLightState state;
	light->AddToLightState(&state);
	ASSERT_EQ(state.staticLights.size(), 1u);
	EXPECT_EQ(state.staticLights[0].key, light->GetCreationNumber());
}

TEST(ScenePointLight, LoadedLightTakesANewNumberAndItsBoxAgain)
{
	CObj<CPointLight> light = new CPointLight(CVec3(1, 2, 3), 6, CVec3(0.5f, 0.5f, 0.5f));
	CObj<CPointLight> loaded = SaveAndLoad(light.GetPtr());
	ASSERT_TRUE(loaded);
	// The creation number is the light's key in the light state, so a loaded copy must not share
	// it with the original.
	EXPECT_GT(loaded->GetCreationNumber(), light->GetCreationNumber());
	EXPECT_EQ(loaded->GetPosition(), light->GetPosition());
	EXPECT_EQ(loaded->GetRadius(), 6.0f);
	EXPECT_EQ(loaded->GetColour(), light->GetColour());
	EXPECT_EQ(loaded->GetBound().halfSize, CVec3(6, 6, 6));
	// The box around x = 1 ends at 7: a sphere at 6.5 is in, one at 7.5 is out.
	EXPECT_TRUE(loaded->GetVolume().IsSphereVisible(CVec4(6.5f, 2, 3, 0.1f)));
	EXPECT_FALSE(loaded->GetVolume().IsSphereVisible(CVec4(7.5f, 2, 3, 0.1f)));

	const int32_t before = loaded->GetCreationNumber();
	loaded->DestroyContents();
	EXPECT_GT(loaded->GetCreationNumber(), before);
}

TEST(SceneDynamicLight, LightsOnlyWhileTheAnimationShines)
{
	CObj<CShiningLight> animation = new CShiningLight;
	CObj<CDynamicPointLight> light = new CDynamicPointLight(animation);
	CTransformStack view;
	// Without clip planes the view rejects nothing, so the animation alone decides the result.
	view.ClearClipPlanes();
	const struct
	{
		uint8_t active, finished;
		float radius;
		bool affecting;
		size_t records;
	} cases[] = {
		{1, 0, 3, true, 1},
		{0, 0, 3, false, 0}, // outside the active interval
		{1, 1, 3, false, 0}, // over
		{1, 0, 0, true, 0},  // no reach: seen, but lights nothing
	};
	for (const auto &c : cases)
	{
		CAnimLight *value = animation->Light();
		value->active = c.active;
		value->finished = c.finished;
		value->radius = c.radius;
		value->position = CVec3(1, 2, 3);
		value->color = CVec3(0.5f, 1, 1);
		EXPECT_EQ(light->IsAffecting(view), c.affecting);
		SPerVertexLightState state;
		light->AddToLightState(&state);
		ASSERT_EQ(state.dynamicLights.size(), c.records);
		if (c.records)
		{
			EXPECT_EQ(state.dynamicLights[0].position, CVec3(1, 2, 3));
			// Each colour component arrives cubed: 0.5 gives 0.125, and 1 stays 1.
			EXPECT_EQ(state.dynamicLights[0].colour, CVec3(0.125f, 1, 1));
		}
	}
	EXPECT_FALSE(CObj<CDynamicPointLight>(new CDynamicPointLight)->IsAffecting(view)); // no animation
}
} // namespace
} // namespace NSceneLightsTest
