// The game view's object creation from the demo records: the part entries
// of models (the cases of piece counts, materials, variants and skinning),
// animated and dynamic objects, the effect road (particles, lights, models),
// rain, glows, sprites and post processes, and the ambient 4 with its sky,
// clouds, sun flares and rain; all saved and loaded with the view. Faders,
// glows and sprites, whose classes come with other libraries, go through
// creators this test installs, which record what the view hands them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "scene/records/effect_records.h"
#include "scene/records/light_records.h"
#include "scene/records/model_records.h"
#include "scene/textures/file_cube_texture.h"
#include "scene/textures/file_texture.h"
#include "scene/decals/post_colorer.h"
#include "scene/lights/light_animator.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "scene/particles/particle_set.h"
#include "scene/view/model_mesh_loader.h"
#include "scene/sky/cloud_mover.h"
#include <cmath>

// These tests drive CGameView and judge its output from outside: they cast the returned objects to
// concrete classes and compare flags, bounds, keys and counts with the records they came from. The
// fixture mounts the built data directory, swaps in a test material factory and puts the shared
// state back afterwards. Records are taken from the NDb cache and some are edited in place, so the
// cache is emptied both before and after a test. The round trips write an object graph to a memory
// stream, read it into new objects and repeat part of the checks on the copy.
LINK_REGISTRATION_UNIT(SceneRecords)

using namespace NGScene;

namespace
{
// Demo records (data/records/scene_objects.xml).
constexpr int32_t STATIC_MODEL = 4401;
constexpr int32_t PARTICLE = 4411;
constexpr int32_t SPARKS = 4412;
constexpr int32_t RAIN = 4413;
constexpr int32_t EFFECT = 4441;
constexpr int32_t EFFECT_WITH_HOLES = 4442;
constexpr int32_t AMBIENT = 4;
constexpr int32_t SUN_FLARES = 4451;
constexpr int32_t ROCK_GEOMETRY = 17005;

// Carries no state, since the tests compare materials by pointer alone.
class CTestMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CTestMaterial);
};

// Serves below as the fader argument of CreateAnimatedObject, where any object that is not null
// will do.
class CTestBinder : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CTestBinder);

public:
	CPtr<CObjectBase> object;
	int Serialize(IBinSaver &saver) override
	{
		saver.AddPtr(1, &object);
		return 0;
	}
};

// Stands in for a faded object. It keeps what the view wants faded and the channels, and saves
// both, so that the object under the fader is still part of the graph after a load.
class CTestFader : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CTestFader);

public:
	CObj<CObjectBase> object;
	CObj<CObjectBase> channels;
	int Serialize(IBinSaver &saver) override
	{
		saver.AddObj(1, &object);
		saver.AddObj(2, &channels);
		return 0;
	}
};

// Records the request for a glow or a sprite. It has no Serialize of its own, so request and
// texture can be checked on the object first created but not on a loaded one.
class CTestGlow : public CPtrFuncBase<CParticleEffect>
{
	OBJECT_NOCOPY_METHODS(CTestGlow);

public:
	SGlowRequest request;
	CObj<CVersioningBase> texture;
};

} // namespace
// These numbers identify the classes to the registry, so a further test class needs a number of
// its own. The classes are registered because their objects end up in the graphs that the tests
// save and load.
REGISTER_CLASS(0x7E5700D1, CTestMaterial)
REGISTER_CLASS(0x7E5700D3, CTestBinder)
REGISTER_CLASS(0x7E5700D4, CTestFader)
REGISTER_CLASS(0x7E5700D5, CTestGlow)

namespace
{
// Gives a new object on every call and ignores the parameters. Two equal material pointers in a
// test therefore mean that the view handed out the same object again, not that two materials look
// alike.
IMaterial *MakeTestMaterial(const SMaterialParams &) { return new CTestMaterial; }

class ObjectCreationTest : public testing::Test
{
protected:
	// The cache is emptied before the mount so that no record of an earlier test is found in place
	// of the one on disk. The mount has to come before the first Get, which reads the effect as a
	// probe for the demo data.
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
		ASSERT_NE(NDb::Get<NDb::SEffect>(EFFECT), nullptr) << "the demo data is not built";
		NDb::PostLoadAll();
		// The setter returns the factory it replaces, which TearDown needs to put it back. The
		// creators are copied as a whole for the same reason, whether or not the test goes on to
		// install its own.
		oldFactory = SetMaterialFactory(&MakeTestMaterial);
		oldCreators = GetObjectCreators();
	}
	// The creators, the factory, the shares and the cache all outlive a single test. Without these
	// calls the next one would find the loaders, textures and edited records of this one.
	void TearDown() override
	{
		GetObjectCreators() = oldCreators;
		SetMaterialFactory(oldFactory);
		GetModelMeshShare().Clear();
		GetFileTextureShare().Clear();
		GetFileCubeTextureShare().Clear();
		NDb::ClearCache();
		NDataStorage::Shutdown();
	}
	// Writes into the shared creators through the reference, so it works for all views until
	// TearDown restores the copy. A test that expects CTestFader or CTestGlow has to call it
	// before it creates its objects.
	static void InstallCreators()
	{
		SObjectCreators &creators = GetObjectCreators();
		// The second argument is dropped: the tests look at the class of the result, not at the
		// fader object that was passed.
		creators.fader = [](CObjectBase *object, CObjectBase *, CObjectBase *channels) -> CObjectBase * {
			CTestFader *fader = new CTestFader;
			fader->object = object;
			fader->channels = channels;
			return fader;
		};
		// One function serves both glows and sprites, so the class of the result does not tell
		// which of the two creators the view called.
		creators.pointGlow = creators.sprite = [](const SGlowRequest &request) -> CPtrFuncBase<CParticleEffect> * {
			CTestGlow *glow = new CTestGlow;
			glow->request = request;
			glow->texture = request.texture;
			return glow;
		};
	}
	// Returns a separate copy of the object that has been through the stream. The inner block ends
	// the writing saver before the stream is rewound, and the reader must ask for the same tag, 1,
	// that the writer used. The argument is taken by value because AddObj wants the address of a
	// pointer.
	template <class T> static CObj<T> SaveAndLoad(CObj<T> object)
	{
		CMemoryStream stream;
		{
			CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
			saver->AddObj(1, &object);
		}
		stream.Seek(0);
		CObj<T> loaded;
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
		return loaded;
	}

	TMaterialFactory oldFactory = nullptr;
	SObjectCreators oldCreators;
};

// An entry whose mesh is no CModelMeshLoader gives a default key, so the comparison with the
// expected geometry reports the error and no null pointer is followed.
SPartAndSkeletonKey KeyOf(const SGeometryPart &entry)
{
	const CModelMeshLoader *loader = dynamic_cast<const CModelMeshLoader *>(entry.mesh.GetPtr());
	return loader ? loader->GetKey() : SPartAndSkeletonKey{};
}
} // namespace

// The cases share one geometry and one model record and rewrite their lists in the cache. The
// expected lists run in parallel, with one element per entry that CreateGeometryParts should
// produce.
TEST_F(ObjectCreationTest, GeometryPartsFollowPieceCountsMaterialsAndVariants)
{
	CObj<CGameView> view = new CGameView;
	// The material expected where a piece has none of its own. Asking the view for the same colour
	// must give the same object, as the entries are compared with this pointer.
	CObj<IMaterial> red = view->GetColorMaterial(CVec4(0.8f, 0, 0, 1));
	NDb::SMaterial *a = NDb::GetOrCreate<NDb::SMaterial>(1);
	NDb::SMaterial *b = NDb::GetOrCreate<NDb::SMaterial>(2);
	NDb::SMaterial *c = NDb::GetOrCreate<NDb::SMaterial>(3);
	// The record expected for a part named "Flag_blue" with variant 2. It is made here so that the
	// view can find it under this number.
	NDb::SMaterial *flag = NDb::GetOrCreate<NDb::SMaterial>(7885);
	NDb::SGeometry *geometry = NDb::Get<NDb::SGeometry>(ROCK_GEOMETRY);
	ASSERT_TRUE(geometry);
	struct SCase
	{
		const char *name;
		int32_t partCount;
		std::vector<int32_t> pieces;
		std::vector<NDb::SMaterial *> materials;
		// One flag per part, not a list of part numbers. {0, 1} makes part 0 unskinned and part 1
		// skinned; a part past the end of the list counts as skinned, as part 2 does in the fourth
		// case.
		std::vector<int32_t> skinned;
		std::vector<std::string> names;
		int32_t variant;
		// Expected: part, piece, material per entry (null: red), skinned.
		std::vector<int32_t> parts, piecesOut;
		std::vector<NDb::SMaterial *> materialsOut;
		std::vector<uint8_t> skinnedOut;
	};
	// With counts {0, 2, 1} and materials {a, b, c}, part 0 gives one entry with piece -1 and uses
	// up no material. Part 1 takes a and b for its pieces 0 and 1, and part 2 takes c for its
	// piece 0. Running out of materials differs between the two modes: without piece counts the
	// last one repeats, with counts the rest turn red.
	const SCase cases[] = {
		{"no piece counts: one entry per part, the last material repeats", 3, {}, {a, b}, {}, {}, 0, {-1, -1, -1}, {-1, -1, -1}, {a, b, b}, {1, 1, 1}},
		{"no piece counts and no materials: nothing", 2, {}, {}, {}, {}, 0, {}, {}, {}, {}},
		{"four pieces, three materials: the fourth is red", 1, {4}, {a, b, c}, {}, {}, 0, {0, 0, 0, 0}, {0, 1, 2, 3}, {a, b, c, nullptr}, {1, 1, 1, 1}},
		{"a part of count 0 is one red entry; the counter runs across parts", 3, {0, 2, 1}, {a, b, c}, {0, 1}, {}, 0, {0, 1, 1, 2}, {-1, 0, 1, 0},
			{nullptr, a, b, c}, {0, 1, 1, 1}},
		{"a flag part takes the variant's material", 1, {2}, {a, b}, {}, {"Flag_blue"}, 2, {0, 0}, {0, 1}, {flag, flag}, {1, 1}},
		{"variant 9 or more takes none", 1, {1}, {a}, {}, {"Flag_blue"}, 9, {0}, {0}, {a}, {1}},
	};
	// All lists are cleared before they are filled, since the records still hold the values of the
	// previous case.
	for (const SCase &t : cases)
	{
		SCOPED_TRACE(t.name);
		geometry->PartCount = t.partCount;
		geometry->PiecesPerPart.clear();
		for (int32_t n : t.pieces)
			geometry->PiecesPerPart.push_back(n);
		geometry->SkinnedParts.clear();
		for (int32_t s : t.skinned)
			geometry->SkinnedParts.push_back(s);
		geometry->PartNames.clear();
		for (const std::string &n : t.names)
			geometry->PartNames.push_back(nstl::string(n.c_str()));
		// The model keeps the geometry it has in the demo data, which the key check below expects
		// to be ROCK_GEOMETRY; its materials are replaced.
		NDb::SModel *model = NDb::GetOrCreate<NDb::SModel>(STATIC_MODEL);
		model->Materials.clear();
		for (NDb::SMaterial *m : t.materials)
			model->Materials.push_back(NDb::CRecordRef<NDb::SMaterial>(m));
		nstl::vector<SGeometryPart> parts;
		view->CreateGeometryParts(model, &parts, 1, t.variant);
		ASSERT_EQ(parts.size(), t.parts.size());
		for (size_t i = 0; i < parts.size(); ++i)
		{
			// The entry and its mesh key number the part differently. Without piece counts
			// partIndex is -1 while the key still names part i, so three parts give -1, -1, -1
			// here and 0, 1, 2 in the key. With counts both hold the part.
			EXPECT_EQ(parts[i].partIndex, t.piecesOut.empty() ? -1 : (t.parts[i] >= 0 && !t.pieces.empty() ? t.parts[i] : -1)) << i;
			const SPartAndSkeletonKey key = KeyOf(parts[i]);
			EXPECT_EQ(key.geometry, ROCK_GEOMETRY);
			EXPECT_EQ(key.part, t.pieces.empty() ? int32_t(i) : t.parts[i]) << i;
			EXPECT_EQ(key.piece, t.piecesOut[i]) << i;
			// Asks the view again for the record's material and expects the pointer that the entry
			// already holds, which also checks that materials are shared per record.
			IMaterial *expected = t.materialsOut[i] ? view->GetMaterial(t.materialsOut[i]) : red.GetPtr();
			EXPECT_EQ(parts[i].material.GetPtr(), expected) << i;
			EXPECT_EQ(parts[i].skinned, t.skinnedOut[i]) << i;
		}
	}
	// A geometry without a file gives no entries.
	NDb::SModel *ghost = NDb::GetOrCreate<NDb::SModel>(4490);
	// The record gets a part count and the model a material, so that neither of these can be the
	// reason for the empty result.
	ghost->Geometry = NDb::CRecordRef<NDb::SGeometry>(NDb::GetOrCreate<NDb::SGeometry>(4490));
	ghost->Materials.push_back(NDb::CRecordRef<NDb::SMaterial>(a));
	NDb::GetOrCreate<NDb::SGeometry>(4490)->PartCount = 1;
	nstl::vector<SGeometryPart> none;
	view->CreateGeometryParts(ghost, &none, 1, 0);
	EXPECT_TRUE(none.empty());
}

TEST_F(ObjectCreationTest, DetailBitsAndPartInfo)
{
	// The bit is 1 << (detail + 3), with lower details held at -3: detail 0 gives 1 << 3 = 8 and 4
	// gives 1 << 7 = 128, while -100 gives the same 1 as -3.
	const struct
	{
		int32_t detail;
		uint16_t bit;
	} details[] = {{-100, 1}, {-3, 1}, {-2, 2}, {0, 8}, {4, 128}};
	for (const auto &d : details)
		EXPECT_EQ(DetailBit(d.detail), d.bit) << d.detail;
	// A model instance's animation start: the delay in milliseconds, truncated toward zero.
	EXPECT_EQ(AnimationStartTime(10000, 1.5f), 11500);
	EXPECT_EQ(AnimationStartTime(10000, -0.0015f), 9999);
	EXPECT_EQ(AnimationStartTime(10000, 0.0009f), 10000);
	SCreateInfo info;
	info.partFlags = 0x12;
	info.detail = 1;
	info.id = 0x0ABCDEF1;
	const SPartInfo part = MakePartInfo(info, false, true, 3);
	// The upper half holds the detail bit, 16 for detail 1, and two bits that depend on the two
	// bool arguments. The lower half is partFlags unchanged. With both arguments turned round, the
	// last check finds the detail bit alone.
	EXPECT_EQ(part.flags, ((0x8000u | 0x4000u | 16u) << 16) | 0x12u);
	// The low 24 bits of the id stay and the last argument, 3, becomes the top byte: 0x0ABCDEF1
	// turns into 0x03BCDEF1. An id of 0 stays 0 whatever that argument is.
	EXPECT_EQ(uint32_t(part.id), 0x03BCDEF1u);
	info.id = 0;
	EXPECT_EQ(MakePartInfo(info, true, false, 3).id, 0);
	EXPECT_EQ(MakePartInfo(info, true, false, 3).flags >> 16, 16u);
}

// One view gathers all the objects of this test, and the later steps build on the earlier ones:
// the dynamic object becomes the target of the post process, and at the end everything is saved
// together. A step that adds parts changes the counts that follow it.
TEST_F(ObjectCreationTest, EffectsModelsRainGlowsSpritesAndPostProcessesFromDemoRecords)
{
	InstallCreators();
	CObj<CGameView> view = new CGameView;
	CObj<CCTime> time = new CCTime(10000);
	const NDb::SEffect *effect = NDb::Get<NDb::SEffect>(EFFECT);
	ASSERT_TRUE(effect);
	SCreateInfo info;
	info.detail = 2;
	SFBTransform at;
	MakeFBTransformPos(&at, CVec3(10, 20, 0));

	// The placed road: a particle object, an animated light, two models.
	CObj<CObjectBase> placed = view->CreatePlacedObject(effect, 10000, time, at, info, nullptr, nullptr);
	// The effect's objects come back as children of one node, particles first, then the light,
	// then the models. The indices 0 to 3 below rest on that order.
	CRenderNode *node = dynamic_cast<CRenderNode *>(placed.GetPtr());
	ASSERT_TRUE(node);
	ASSERT_EQ(node->GetCount(), 4);
	CParticles *sparks = dynamic_cast<CParticles *>(node->Get(0));
	ASSERT_TRUE(sparks);
	EXPECT_EQ(sparks->GetFlags(), 0);
	EXPECT_EQ(sparks->GetObjectFlags(), uint32_t(DetailBit(2)));  // optional, not solid
	EXPECT_EQ(sparks->GetLocalBound().radius, NDb::Get<NDb::SParticle>(PARTICLE)->Bound.radius);
	CParticleAnimator *animator = dynamic_cast<CParticleAnimator *>(sparks->GetEffectNode());
	ASSERT_TRUE(animator);
	// The start time is the 10000 handed to CreatePlacedObject, with no delay added for this
	// instance.
	EXPECT_EQ(animator->GetStartTime(), 10000);
	EXPECT_EQ(animator->GetInstance().number, SPARKS);
	// Textures: the instance names 3212, none, 3213: three entries, the middle empty.
	ASSERT_EQ(animator->GetTextures().size(), 3u);
	EXPECT_FALSE(animator->GetTextures()[1]);
	EXPECT_EQ(dynamic_cast<CFileTexture *>(animator->GetTextures()[2].GetPtr())->GetKey().flags, TEXTURE_KEY_SECOND_PAGE);
	CDynamicPointLight *light = dynamic_cast<CDynamicPointLight *>(node->Get(1));
	ASSERT_TRUE(light);
	CLightAnimator *lightAnimator = dynamic_cast<CLightAnimator *>(light->GetAnimation());
	ASSERT_TRUE(lightAnimator);
	// Compares pointers: the animator refers to the cached record itself and not to a copy of it.
	EXPECT_EQ(lightAnimator->GetInstance(), NDb::Get<NDb::SEffect>(EFFECT)->LightInstances[0].GetPtr());
	// The skinned model follows its bound node; the static one is placed by a node.
	EXPECT_TRUE(dynamic_cast<CRenderNode *>(node->Get(2)) || dynamic_cast<CTestFader *>(node->Get(2)));
	EXPECT_TRUE(dynamic_cast<CRenderNode *>(node->Get(3)));
	EXPECT_GE(view->GetScene()->GetAnimatedPartCount(), 1);
	EXPECT_GE(view->GetScene()->GetDynamicPartCount(), 1);

	// The moving road always gives particles kind bit 4.
	CObj<CFuncBase<SFBTransform>> moving = new CCFBTransform(at);
	// The same effect and the same transform as before, but given as a node. The particle flags go
	// from 0 to 4 for that reason alone.
	CObj<CObjectBase> object = view->CreateObject(effect, 10000, time, moving, info, nullptr, nullptr, NAnimation::SSkeletonKey(), nullptr);
	ASSERT_TRUE(dynamic_cast<CRenderNode *>(object.GetPtr()));
	EXPECT_EQ(dynamic_cast<CParticles *>(dynamic_cast<CRenderNode *>(object.GetPtr())->Get(0))->GetFlags(), 4);

	// An effect whose lists name missing records creates nothing for them.
	CObj<CObjectBase> holes = view->CreatePlacedObject(NDb::Get<NDb::SEffect>(EFFECT_WITH_HOLES), 0, time, at, info, nullptr, nullptr);
	// The node itself is still created; it merely has no children.
	ASSERT_TRUE(dynamic_cast<CRenderNode *>(holes.GetPtr()));
	EXPECT_EQ(dynamic_cast<CRenderNode *>(holes.GetPtr())->GetCount(), 0);

	// A static model with a fader is faded; its parts are simple parts.
	nstl::vector<SGeometryPart> parts;
	view->CreateGeometryParts(NDb::Get<NDb::SModel>(STATIC_MODEL), &parts, 0, 0);
	ASSERT_FALSE(parts.empty());
	// Taken just before the call, so that the difference shows that fading adds one simple part
	// per entry and no more.
	const int before = view->GetScene()->GetPartCount();
	SFixedPlacement fixed;
	fixed.value = at;
	// The view has only to see that a fader was given; it then calls the installed creator, whose
	// CTestFader comes back as the result.
	CObj<CObjectBase> fading = new CTestBinder;
	CObj<CObjectBase> faded = view->CreateAnimatedObject(parts, fixed, SObjectBound(), nullptr, info, fading);
	EXPECT_TRUE(dynamic_cast<CTestFader *>(faded.GetPtr()));
	EXPECT_EQ(view->GetScene()->GetPartCount(), before + int(parts.size()));
	CObj<CRenderNode> dynamicObject = view->CreateDynamicObject(parts, moving, nullptr, info);
	EXPECT_EQ(dynamicObject->GetCount(), int(parts.size()));

	// Rain: kind 6 for an instance of value 20 = 1, over the wide box, solid
	// and optional bits from the instance, drawn at every detail level.
	SCreateInfo everywhere;
	// Far below the lowest level, so the detail bit is 1, which is the 1u in the object flags
	// expected below.
	everywhere.detail = -100;
	CObj<CObjectBase> rain = view->CreateRain(NDb::Get<NDb::SParticleInstance>(RAIN), time, nullptr, everywhere);
	CParticles *drops = dynamic_cast<CParticles *>(rain.GetPtr());
	ASSERT_TRUE(drops);
	EXPECT_EQ(drops->GetFlags(), 6);
	EXPECT_EQ(drops->GetObjectFlags(), 0x4000u | 1u);
	EXPECT_NEAR(drops->GetLocalBound().centre.x, 500, 1e-3f);
	EXPECT_NEAR(drops->GetLocalBound().halfSize.z, 25, 1e-3f);
	EXPECT_TRUE(dynamic_cast<CRainAnimator *>(drops->GetEffectNode()));
	EXPECT_EQ(view->CreateRain(NDb::Get<NDb::SParticleInstance>(SPARKS + 100), time, nullptr, everywhere), nullptr);

	// Glows take texture 4282 when they name none; sprites need a texture and a size.
	CObj<CCVec3> position = new CCVec3(CVec3(1, 2, 3));
	// The third argument is the detail, whose bit 16 shows up in the object flags, and 2.5 is the
	// size that becomes the radius of the bound. A size of 0 or a missing time node gives no glow,
	// as the two null checks below show.
	CObj<CObjectBase> glow = view->CreatePointGlow(position, time, 1, 2.5f, nullptr, 0.5f, 0.25f);
	CParticles *glowParticles = dynamic_cast<CParticles *>(glow.GetPtr());
	ASSERT_TRUE(glowParticles);
	EXPECT_EQ(glowParticles->GetFlags(), 4);
	EXPECT_EQ(glowParticles->GetObjectFlags(), 0x4000u | DetailBit(1));
	EXPECT_EQ(glowParticles->GetLocalBound().radius, 2.5f);
	CTestGlow *glowAnimator = dynamic_cast<CTestGlow *>(glowParticles->GetEffectNode());
	ASSERT_TRUE(glowAnimator);
	EXPECT_EQ(dynamic_cast<CFileTexture *>(glowAnimator->texture.GetPtr())->GetKey().record, DEFAULT_GLOW_TEXTURE);
	EXPECT_EQ(view->CreatePointGlow(position, time, 1, 0, nullptr, 0, 0), nullptr);
	EXPECT_EQ(view->CreatePointGlow(position, nullptr, 1, 1, nullptr, 0, 0), nullptr);
	const CVec2 size(3, 4);
	CObj<CCVec3> axis = new CCVec3(CVec3(0, 0, 1));
	CObj<CObjectBase> sprite = view->CreateSprite(position, axis, &size, NDb::Get<NDb::STexture>(3212), 0);
	ASSERT_TRUE(dynamic_cast<CParticles *>(sprite.GetPtr()));
	// The radius is the whole diagonal of the size, not half of it: sqrt(3 x 3 + 4 x 4) = 5.
	EXPECT_EQ(dynamic_cast<CParticles *>(sprite.GetPtr())->GetLocalBound().radius, 5.0f);
	const CVec2 tiny(0, 0);
	EXPECT_EQ(view->CreateSprite(position, axis, &tiny, NDb::Get<NDb::STexture>(3212), 0), nullptr);
	EXPECT_EQ(view->CreateSprite(position, axis, &size, nullptr, 0), nullptr);

	// A post process over a render node of parts and one plain object: one binder each, in order.
	nstl::vector<CObj<CObjectBase>> targets;
	targets.push_back(CObj<CObjectBase>(dynamicObject.GetPtr()));
	targets.push_back(glow);
	// The glow is no part: it gets no binder.
	CObj<CPostColorer> colorer = new CPostColorer(new CCVec4(CVec4(1, 0, 0, 0.5f)));
	CObj<CRenderNode> binders = view->ApplyPostProcess(targets, colorer);
	ASSERT_EQ(binders->GetCount(), dynamicObject->GetCount());
	for (int i = 0; i < dynamicObject->GetCount(); ++i)
	{
		CPostProcessBinder *binder = dynamic_cast<CPostProcessBinder *>(binders->Get(i));
		ASSERT_TRUE(binder);
		// The binders must stand in the order of the parts, because the binder at i is matched
		// with the part at i.
		EXPECT_EQ(binder->GetPart(), dynamicObject->Get(i));
		EXPECT_EQ(binder->GetPostProcess(), colorer.GetPtr());
	}

	// Saved and loaded with the scene: the parts, the pending skinned parts and what the objects hold.
	const int parts0 = view->GetScene()->GetPartCount();
	// The counts are read after the last object has been created; read any earlier they would miss
	// parts and differ from the loaded scene.
	const int skinned0 = view->GetScene()->GetPendingSkinnedCount();
	const int dynamic0 = view->GetScene()->GetDynamicPartCount();
	nstl::vector<CObj<CObjectBase>> held;
	// Everything goes into one vector and one saver call, so objects that share parts with the
	// view are written as one graph. The checks after loading go by position: 0 placed, 2 faded, 3
	// dynamic, 4 rain, 7 binders, and the view last. A new entry in the middle shifts these
	// indices.
	for (CObjectBase *o : {placed.GetPtr(), object.GetPtr(), faded.GetPtr(), static_cast<CObjectBase *>(dynamicObject.GetPtr()), rain.GetPtr(), glow.GetPtr(),
			 sprite.GetPtr(), static_cast<CObjectBase *>(binders.GetPtr()), static_cast<CObjectBase *>(view.GetPtr())})
		held.push_back(CObj<CObjectBase>(o));
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObjVector(1, &held);
	}
	stream.Seek(0);
	nstl::vector<CObj<CObjectBase>> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObjVector(1, &loaded);
	}
	ASSERT_EQ(loaded.size(), held.size());
	CGameView *loadedView = dynamic_cast<CGameView *>(loaded.back().GetPtr());
	ASSERT_TRUE(loadedView);
	EXPECT_EQ(loadedView->GetScene()->GetPartCount(), parts0);
	EXPECT_EQ(loadedView->GetScene()->GetPendingSkinnedCount(), skinned0);
	EXPECT_EQ(loadedView->GetScene()->GetDynamicPartCount(), dynamic0);
	CRenderNode *loadedPlaced = dynamic_cast<CRenderNode *>(loaded[0].GetPtr());
	ASSERT_TRUE(loadedPlaced);
	ASSERT_EQ(loadedPlaced->GetCount(), 4);
	CParticles *loadedSparks = dynamic_cast<CParticles *>(loadedPlaced->Get(0));
	ASSERT_TRUE(loadedSparks);
	CParticleAnimator *loadedAnimator = dynamic_cast<CParticleAnimator *>(loadedSparks->GetEffectNode());
	ASSERT_TRUE(loadedAnimator);
	// The instance is found again by its number, and the texture list keeps its three entries, the
	// empty one in the middle included.
	EXPECT_EQ(loadedAnimator->GetInstance().number, SPARKS);
	EXPECT_EQ(loadedAnimator->GetTextures().size(), 3u);
	EXPECT_TRUE(dynamic_cast<CTestFader *>(loaded[2].GetPtr()));
	EXPECT_EQ(dynamic_cast<CRenderNode *>(loaded[3].GetPtr())->GetCount(), int(parts.size()));
	EXPECT_EQ(dynamic_cast<CParticles *>(loaded[4].GetPtr())->GetFlags(), 6);
	EXPECT_EQ(dynamic_cast<CRenderNode *>(loaded[7].GetPtr())->GetCount(), binders->GetCount());
}

// Sets the same ambient record with a time node, then without one, then no record at all, on a
// single view. The later steps therefore also check that what an earlier one brought is taken away
// again.
TEST_F(ObjectCreationTest, AmbientFourBringsSkyCloudsFlaresAndRain)
{
	InstallCreators();
	CObj<CGameView> view = new CGameView;
	CObj<CCTime> time = new CCTime(5000);
	const NDb::SAmbientLight *ambient = NDb::Get<NDb::SAmbientLight>(AMBIENT);
	ASSERT_TRUE(ambient);
	view->SetAmbientLight(ambient, time);
	ASSERT_TRUE(view->GetSkyAdapter());
	CFileCubeTexture *sky = dynamic_cast<CFileCubeTexture *>(view->GetSkyAdapter()->GetSource());
	ASSERT_TRUE(sky);
	EXPECT_EQ(sky->GetKey(), ambient->SkyCube->GetRecordNumber());
	CGScene *scene = view->GetScene();
	ASSERT_TRUE(scene->GetCloudTexture());
	EXPECT_EQ(dynamic_cast<CFileTexture *>(scene->GetCloudTexture())->GetKey().record, ambient->CloudTexture->GetRecordNumber());
	EXPECT_EQ(dynamic_cast<CFileTexture *>(scene->GetCloudTexture())->GetKey().flags, TEXTURE_KEY_WRAP);
	ASSERT_TRUE(scene->GetSunFlares());
	const NDb::SSunFlares *flares = NDb::Get<NDb::SSunFlares>(SUN_FLARES);
	ASSERT_EQ(scene->GetSunFlares()->GetFlareCount(), int(flares->Flares.size()));
	for (int i = 0; i < scene->GetSunFlares()->GetFlareCount(); ++i)
	{
		EXPECT_EQ(scene->GetSunFlares()->GetFlare(i).position, flares->Flares[size_t(i)].Value1);
		EXPECT_EQ(scene->GetSunFlares()->GetFlare(i).scale, flares->Flares[size_t(i)].Value5);
		EXPECT_EQ(scene->GetSunFlares()->GetFlare(i).cornerFade, flares->Flares[size_t(i)].Flag3);
	}
	EXPECT_EQ(dynamic_cast<CFileTexture *>(scene->GetSunFlares()->GetGlowTexture())->GetKey().record, DEFAULT_GLOW_TEXTURE);
	// The flares run on the very time node given to SetAmbientLight, not on a copy of its value.
	EXPECT_EQ(scene->GetFlareClock(), time.GetPtr());
	ASSERT_TRUE(dynamic_cast<CParticles *>(view->GetRain()));
	EXPECT_EQ(view->GetBackgroundColour(), ambient->BackgroundColor);

	// The copy is made while the sky, clouds, flares and rain are all present, before the calls
	// below remove them.
	CObj<CGameView> loaded = SaveAndLoad(view);
	ASSERT_TRUE(loaded);
	EXPECT_TRUE(dynamic_cast<CFileCubeTexture *>(loaded->GetSkyAdapter()->GetSource()));
	EXPECT_TRUE(loaded->GetScene()->GetCloudTexture());
	ASSERT_TRUE(loaded->GetScene()->GetSunFlares());
	EXPECT_EQ(loaded->GetScene()->GetSunFlares()->GetFlareCount(), int(flares->Flares.size()));
	EXPECT_TRUE(dynamic_cast<CParticles *>(loaded->GetRain()));

	// Without a time node there is no rain and no cloud mover; without a record, the default sun.
	view->SetAmbientLight(ambient, nullptr);
	EXPECT_EQ(view->GetRain(), nullptr);
	// The adapter stays in place without a record; only its source becomes null.
	view->SetAmbientLight(nullptr, nullptr);
	EXPECT_EQ(view->GetSkyAdapter()->GetSource(), nullptr);
}

// The sun a record gives: diffuse, back light and second diffuse on top of
// the ambient, the sun's own colour, the directions from the angles, the
// shadow range, the cloud mover; without a record the default sun.
TEST_F(ObjectCreationTest, TheSunOfAnAmbientRecordAndTheDefaultSun)
{
	InstallCreators();
	CObj<CGameView> view = new CGameView;
	CObj<CCTime> time = new CCTime(5000);
	const NDb::SAmbientLight *ambient = NDb::Get<NDb::SAmbientLight>(AMBIENT);
	ASSERT_TRUE(ambient);
	view->SetAmbientLight(ambient, time);
	CDirectionalLight *sun = view->GetScene()->GetSun();
	ASSERT_TRUE(sun);
	AdvanceFrameRing();
	sun->Refresh();
	float words[20];
	sun->GetPassLight(words);
	// Six triples in the order of the words: sun colour, ambient, three colours less the ambient,
	// and the direction. Triple i starts at word 1 + 3 * i, so words 0 and 19 are left out here.
	// The angles are in degrees, and A is measured from the vertical: A = 0 gives (0, 0, 1), while
	// A = 90 with B = 0 gives (-1, 0, 0).
	const CVec3 expected[6] = {ambient->SunColor, ambient->Color41, ambient->Color51 - ambient->Color41, ambient->Color46 - ambient->Color41,
		ambient->Color28 - ambient->Color41,
		CVec3(float(-std::sin(ambient->SunAngleA * M_PI / 180) * std::cos(ambient->SunAngleB * M_PI / 180)),
			float(-std::sin(ambient->SunAngleA * M_PI / 180) * std::sin(ambient->SunAngleB * M_PI / 180)), float(std::cos(ambient->SunAngleA * M_PI / 180)))};
	for (int i = 0; i < 6; ++i)
	{
		EXPECT_NEAR(words[1 + 3 * i], expected[i].x, 1e-5f) << i;
		EXPECT_NEAR(words[2 + 3 * i], expected[i].y, 1e-5f) << i;
		EXPECT_NEAR(words[3 + 3 * i], expected[i].z, 1e-5f) << i;
	}
	EXPECT_EQ(sun->GetShadowRange(), ambient->ShadowRange());
	EXPECT_EQ(ambient->SecondAngleA, 100.0f); // the shadow along the sun
	EXPECT_EQ(sun->GetShadowDirection(), sun->GetDirection());
	ASSERT_TRUE(dynamic_cast<CCloudMover *>(view->GetScene()->GetCloudMatrix()));
	// The ambient animator follows the record's ambient.
	CAmbientAnimator *animator = view->GetScene()->GetAmbientAnimator();
	ASSERT_TRUE(animator);
	animator->Refresh();
	EXPECT_EQ(animator->GetValue(), ambient->Color41);

	// The scene may hold another sun after this call, so the pointer is fetched anew before it is
	// used.
	view->SetAmbientLight(nullptr, nullptr);
	sun = view->GetScene()->GetSun();
	AdvanceFrameRing();
	sun->Refresh();
	sun->GetPassLight(words);
	// The same layout as above, now with all 20 words: white sun in 1 to 3, ambient 0.25 in 4 to
	// 6, the differences in 7 to 15 and the direction in 16 to 18, which is A = 45 with B = 0.
	const float defaults[20] = {1, 1, 1, 1, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0, 0, 0, 0, 0, 0, -0.707f, 0, 0.707f, 0};
	for (int i = 0; i < 20; ++i)
		EXPECT_FLOAT_EQ(words[i], defaults[i]) << i;
	EXPECT_EQ(sun->GetShadowRange(), 20.0f);
	EXPECT_EQ(view->GetScene()->GetCloudTexture(), nullptr);
	SHMatrix m;
	// With the cloud texture gone the sun reports that it has no cloud matrix, and m is not read.
	EXPECT_FALSE(sun->GetCloudMatrix(&m));
}

TEST_F(ObjectCreationTest, APolylineDrawsItsPointsThroughAGeometryOfThem)
{
	CObj<CGameView> view = new CGameView;
	nstl::vector<CVec3> points;
	points.push_back(CVec3(0, 0, 0));
	points.push_back(CVec3(1, 0, 0));
	points.push_back(CVec3(1, 1, 0));
	// Three indices go in and six are held afterwards. The given ones keep their places, so index
	// 2 is still 2. The last argument comes back as the depth test.
	CObj<CPolyline> line = view->CreatePolyline(points, {0, 1, 2}, CVec4(0, 1, 0, 1), 0);
	ASSERT_TRUE(line);
	// The indices are filled up to whole pairs of triangles.
	EXPECT_EQ(line->GetIndices().size(), 6u);
	EXPECT_EQ(line->GetIndices()[2], 2);
	EXPECT_EQ(line->GetDepthTest(), 0);
	EXPECT_EQ(line->GetColor().y, 1.0f);
	CObj<CPolyline> loaded = SaveAndLoad(line);
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetIndices().size(), 6u);
}

// The overdraw and lightmap displays take the record's fallback as devices
// without shaders do; changing the render mode or the distance offset
// applies the record again. The record's light colour, its fog distances
// with the offset and its post-process texture; every field saved.
TEST_F(ObjectCreationTest, RenderModeAndDistanceOffsetApplyTheAmbientAgain)
{
	CObj<CGameView> view = new CGameView;
	// Both ambients are made in memory with plain values, blue for the fallback and red for the
	// record, so the background colour alone tells which of the two the view has applied.
	NDb::SAmbientLight *fallback = NDb::GetOrCreate<NDb::SAmbientLight>(7801);
	fallback->BackgroundColor = CVec3(0, 0, 1);
	NDb::SAmbientLight *record = NDb::GetOrCreate<NDb::SAmbientLight>(7802);
	record->BackgroundColor = CVec3(1, 0, 0);
	record->Color36 = CVec3(0.5f, 0.25f, 0.125f);
	record->Value32 = 40;
	record->Value49 = 70;
	record->Fallback = fallback;
	record->PostProcessTexture = NDb::Get<NDb::STexture>(3212);
	view->SetAmbientLight(record, nullptr);
	EXPECT_EQ(view->GetBackgroundColour(), CVec3(1, 0, 0));
	EXPECT_EQ(view->GetLightColour(), record->Color36);
	ASSERT_TRUE(dynamic_cast<CFileTexture *>(view->GetPostProcessTexture()));
	EXPECT_EQ(dynamic_cast<CFileTexture *>(view->GetPostProcessTexture())->GetKey().record, 3212);
	// Normal comes last on purpose of the check: the view must find its way back from the fallback
	// to the record, and the distance checks below need the record applied.
	for (const int32_t mode : {RENDER_MODE_OVERDRAW, RENDER_MODE_LIGHTMAPS, RENDER_MODE_NORMAL})
	{
		view->SetRenderMode(mode);
		EXPECT_EQ(view->GetBackgroundColour(), mode == RENDER_MODE_NORMAL ? CVec3(1, 0, 0) : CVec3(0, 0, 1)) << mode;
	}
	view->SetDistanceOffset(5);
	// The offset is added to both distances of the record: 40 + 5 = 45 in constant 4 and 70 + 5 =
	// 75 in constant 15. No second SetAmbientLight is needed for it.
	EXPECT_EQ(view->GetSceneConstants()[4], 45.0f);
	EXPECT_EQ(view->GetSceneConstants()[15], 75.0f);

	// Set just before saving, so that the loaded view has to bring these values from the stream.
	view->SetDetailLevel(-2);
	view->SetHsrMode(2);
	view->SetDrawOption(0);
	CObj<CGameView> loaded = SaveAndLoad(view);
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetDetailLevel(), -2);
	EXPECT_EQ(loaded->GetHsrMode(), 2);
	EXPECT_EQ(loaded->GetDrawOption(), 0);
	EXPECT_EQ(loaded->GetDistanceOffset(), 5.0f);
	EXPECT_EQ(loaded->GetLightColour(), record->Color36);
	EXPECT_TRUE(dynamic_cast<CFileTexture *>(loaded->GetPostProcessTexture()));
	// A loaded view waits for its files again at its first draw.
	EXPECT_TRUE(loaded->IsFirstDrawPending());
}
