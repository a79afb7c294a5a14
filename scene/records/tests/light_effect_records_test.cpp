// The light, effect and particle records: the chunk order Serialize writes,
// sources compiled, read back and dumped to the same bytes, the defaults of
// new records and absent chunks, and the ambient light's post-load scaling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "scene/records/effect_records.h"
#include "scene/records/light_records.h"
#include "world/records/tests/chunk_order_recorder.h"
#include "world/records/tests/db_record_test_helpers.h"

// Checks that light and effect records survive the way from source text through a binary image to
// objects in memory. One test hands new records a recorder in place of a real saver. The main one
// compiles SOURCE, loads the image, runs the post-load and then follows references down from
// ambient light 4 and effect 50. The last builds small images by hand, each with one record that
// lacks nearly all its chunks. The tests share one record cache, so the fixture empties it around
// each of them.
LINK_REGISTRATION_UNIT(SceneRecords)

namespace
{
using namespace NDb;
using namespace NDbTest;

class LightEffectRecordsTest : public ::testing::Test
{
protected:
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

// Both ends are included: Range(10, 18) gives nine ids. A first above last gives an empty list.
std::vector<int> Range(int first, int last)
{
	std::vector<int> ids;
	for (int id = first; id <= last; ++id)
		ids.push_back(id);
	return ids;
}

TEST_F(LightEffectRecordsTest, SerializeWritesChunksInTheRecordsOrder)
{
	// 27 to 52 are 26 ids, and the nine added below make 35. The gaps (53, 54 and 59 to 62) are
	// checked too, because the whole list is compared: an extra chunk fails the test just as a
	// missing or swapped one does.
	std::vector<int> ambient = Range(27, 52);
	ambient.insert(ambient.end(), {55, 56, 57, 58, 63, 64, 65, 66, 67});
	const struct
	{
		uint32_t classId;
		std::vector<int> order;
	} cases[] = {
		{SAmbientLight::typeID, ambient},
		{SSunFlares::typeID, {1, 2}},
		{SAnimLight::typeID, {2}},
		{SLightInstance::typeID, Range(10, 18)},
		{SModelInstance::typeID, {1, 2, 3, 4, 5, 6, 7, 10, 11}},
		{SParticleInstance::typeID, Range(17, 32)},
		{SParticle::typeID, {3, 4, 5}},
		{SEffect::typeID, {3, 4, 5, 7, 8}},
	};
	for (const auto &c : cases)
	{
		// Creating the record by its class id also proves that the class is registered under that
		// id. The reference keeps the record alive for this pass of the loop.
		CObj<CObjectBase> record = NClassRegistry::CreateObjectById(c.classId);
		ASSERT_NE(record.GetPtr(), nullptr) << std::hex << c.classId;
		CChunkOrderRecorder recorder;
		record->Serialize(recorder);
		EXPECT_EQ(recorder.top, c.order) << std::hex << c.classId;
	}
}

// Record 4 names SAmbientLight 5 before that record is defined, so a forward reference is covered
// too. Fields left out here are as deliberate as those given: the test below expects their
// defaults.
const char *const SOURCE = R"(<Base>
	<STexture ID="4282"><FileName>Textures/glow.dds</FileName></STexture>
	<SCubeTexture ID="7"><Face0>STexture:4282</Face0></SCubeTexture>
	<SSunFlares ID="3">
		<Flares><Flare><Value1>0.5</Value1><Texture>STexture:4282</Texture><Flag3>1</Flag3><Value5>2</Value5></Flare>
			<Flare><Value1>-0.25</Value1></Flare></Flares>
		<Texture>STexture:4282</Texture>
	</SSunFlares>
	<SParticle ID="30"><Value3>1 0</Value3><Bound>1 2 3 4 5 6 7</Bound><Flag5>1</Flag5></SParticle>
	<SParticleInstance ID="31"><Particle>SParticle:30</Particle><Scale>2</Scale><Position>1 2 3</Position>
		<Textures><Texture>STexture:4282</Texture></Textures><Anchor>0.5 -1</Anchor><Speed>1.5</Speed><Period>2</Period><RepeatCount>3</RepeatCount><Delay>0.25</Delay><Flag31>1</Flag31></SParticleInstance>
	<SAnimLight ID="40"><Text>torch</Text></SAnimLight>
	<SLightInstance ID="41"><AnimLight>SAnimLight:40</AnimLight><Scale>1.5</Scale><Speed>2</Speed><Delay>0.5</Delay>
		<LoopPeriod>1</LoopPeriod><LoopCount>3</LoopCount><Bone>2</Bone><Rotation>0 0 0.6 0.8</Rotation></SLightInstance>
	<SModelInstance ID="42"><Delay>0.25</Delay><Value2>5</Value2></SModelInstance>
	<SEffect ID="50"><LightInstances><Instance>SLightInstance:41</Instance></LightInstances>
		<ParticleInstances><Instance>SParticleInstance:31</Instance></ParticleInstances>
		<ModelInstances><Instance>SModelInstance:42</Instance></ModelInstances><Flag7>1</Flag7></SEffect>
	<SAmbientLight ID="4"><Color41>4 2 0.8</Color41><Color51>1 1 1</Color51><ColorsFinal>0</ColorsFinal>
		<SkyCube>SCubeTexture:7</SkyCube><SunFlares>SSunFlares:3</SunFlares><Rain>SParticleInstance:31</Rain>
		<CloudTexture>STexture:4282</CloudTexture><CloudMotion>100 50</CloudMotion><Value66>30</Value66>
		<SunAngleA>45</SunAngleA><SunAngleB>30</SunAngleB><Fallback>SAmbientLight:5</Fallback></SAmbientLight>
	<SAmbientLight ID="5"><Color41>4 2 0.8</Color41><Value52>0</Value52></SAmbientLight>
</Base>
)";

TEST_F(LightEffectRecordsTest, SourcesCompileReadBackAndDumpToTheSameBytes)
{
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(CompileSource(SOURCE, &image, &errors)) << errors;
	// The cache is emptied between compiling and loading, so that nothing left by the compile can
	// stand in for what the image holds.
	ClearCache();
	LoadImage(image);
	PostLoadAll();

	const SAmbientLight *ambient = Record<SAmbientLight>(4);
	ASSERT_NE(ambient, nullptr);
	// Stored at four times their scale: the post-load divides them, once.
	EXPECT_EQ(ambient->Color41, CVec3(1, 0.5f, 0.2f));
	// 1 / 4 = 0.25: chunk 51 is scaled like chunk 41. Dividing by four changes only the exponent
	// of a float, so the exact comparison holds for 0.8 / 4 = 0.2 as well.
	EXPECT_EQ(ambient->Color51, CVec3(0.25f, 0.25f, 0.25f));
	EXPECT_EQ(ambient->ColorsFinal, 0);
	// The source gives no value for this field or for the next four; they must come out of the
	// load with their defaults.
	EXPECT_EQ(ambient->SecondAngleA, 100.0f);
	EXPECT_EQ(ambient->Value40, 2000.0f);
	EXPECT_EQ(ambient->Value48, 1000.0f);
	EXPECT_EQ(ambient->Value65, 1.0f);
	EXPECT_EQ(ambient->Flag45, 1);
	// Record 4 leaves Value52 out and so has the default 20. Record 5 stores a 0 and reaches the
	// same range by the other route.
	EXPECT_EQ(ambient->ShadowRange(), 20.0f);
	// Comparing pointers, not contents, shows that a reference and a lookup by number lead to the
	// same object in the cache.
	EXPECT_EQ(ambient->SkyCube.GetPtr(), Record<SCubeTexture>(7));
	EXPECT_EQ(ambient->Rain.GetPtr(), Record<SParticleInstance>(31));
	EXPECT_EQ(ambient->CloudMotion.x, 100.0f);
	EXPECT_EQ(ambient->Value66, 30.0f);
	const SAmbientLight *fallback = ambient->Fallback.GetPtr();
	ASSERT_EQ(fallback, Record<SAmbientLight>(5));
	// Final colours by default: unchanged; a range of 0 counts as 20.
	EXPECT_EQ(fallback->Color41, CVec3(4, 2, 0.8f));
	EXPECT_EQ(fallback->ShadowRange(), 20.0f);

	const SSunFlares *flares = ambient->SunFlares.GetPtr();
	ASSERT_NE(flares, nullptr);
	// The size is asserted, not just expected, because the lines below index the list.
	ASSERT_EQ(flares->Flares.size(), 2u);
	EXPECT_EQ(flares->Flares[0].Value1, 0.5f);
	EXPECT_EQ(flares->Flares[0].Texture.GetPtr(), Record<STexture>(4282));
	EXPECT_EQ(flares->Flares[0].Flag3, 1);
	EXPECT_EQ(flares->Flares[0].Value5, 2.0f);
	// The second flare gives only Value1, so its texture reference stays null while the element
	// itself is kept.
	EXPECT_EQ(flares->Flares[1].Texture.GetPtr(), nullptr);
	EXPECT_EQ(flares->Texture.GetPtr(), Record<STexture>(4282));

	const SEffect *effect = Record<SEffect>(50);
	ASSERT_NE(effect, nullptr);
	ASSERT_EQ(effect->LightInstances.size(), 1u);
	const SLightInstance *light = effect->LightInstances[0].GetPtr();
	ASSERT_EQ(light, Record<SLightInstance>(41));
	EXPECT_EQ(light->AnimLight.GetPtr(), Record<SAnimLight>(40));
	EXPECT_STREQ(light->AnimLight->Text.c_str(), "torch");
	EXPECT_EQ(light->Scale, 1.5f);
	EXPECT_EQ(light->Speed, 2.0f);
	EXPECT_EQ(light->Delay, 0.5f);
	EXPECT_EQ(light->LoopPeriod, 1.0f);
	EXPECT_EQ(light->LoopCount, 3);
	EXPECT_EQ(light->Bone, 2);
	// The source lists the rotation as x, y, z, w. 0 0 0.6 0.8 is a unit quaternion (0.36 + 0.64 =
	// 1).
	EXPECT_EQ(light->Rotation.z, 0.6f);
	EXPECT_EQ(light->Rotation.w, 0.8f);
	EXPECT_EQ(effect->Flag7, 1);
	EXPECT_EQ(effect->Value8, 1.0f);

	const SParticleInstance *particles = effect->ParticleInstances[0].GetPtr();
	ASSERT_NE(particles, nullptr);
	EXPECT_EQ(particles->Anchor, CVec2(0.5f, -1));
	EXPECT_EQ(particles->Speed, 1.5f);
	EXPECT_EQ(particles->Period, 2.0f);
	EXPECT_EQ(particles->RepeatCount, 3);
	EXPECT_EQ(particles->Delay, 0.25f);
	EXPECT_EQ(particles->Position, CVec3(1, 2, 3));
	// The source has no rotation for this instance, so w = 1 is the identity's.
	EXPECT_EQ(particles->Rotation.w, 1.0f);
	EXPECT_EQ(particles->Flag31, 1);
	ASSERT_EQ(particles->Textures.size(), 1u);
	const SParticle *particle = particles->Particle.GetPtr();
	ASSERT_NE(particle, nullptr);
	// Value3 holds two numbers in one element, "1 0"; Value3A is the first.
	EXPECT_EQ(particle->Value3A, 1.0f);
	// The seven numbers of Bound are read in order: centre 1 2 3, radius 4, half size 5 6 7.
	EXPECT_EQ(particle->Bound.centre, CVec3(1, 2, 3));
	EXPECT_EQ(particle->Bound.radius, 4.0f);
	EXPECT_EQ(particle->Bound.halfSize, CVec3(5, 6, 7));
	EXPECT_EQ(particle->Flag5, 1);

	const SModelInstance *model = effect->ModelInstances[0].GetPtr();
	ASSERT_NE(model, nullptr);
	EXPECT_EQ(model->Scale, 1.0f);
	EXPECT_EQ(model->Delay, 0.25f);
	EXPECT_EQ(model->Value2, 5u);
	EXPECT_EQ(model->Model.GetPtr(), nullptr);

	std::string dumped;
	// The dump is made from the image bytes, not from the loaded records. Those have been through
	// the post-load, so a colour stored as 4 would come back as 1 and the second image would
	// differ.
	ASSERT_TRUE(DumpImage(image, &dumped, &errors)) << errors;
	ClearCache();
	nstl::vector<uint8_t> again;
	ASSERT_TRUE(CompileSource(dumped, &again, &errors)) << errors << dumped;
	// Equal bytes cover what the field checks above leave out, such as the order of records and
	// chunks. The dumped text is printed on failure to show what was lost.
	EXPECT_TRUE(again == image) << dumped;
}

TEST_F(LightEffectRecordsTest, DefaultsOfNewRecords)
{
	// Built by the constructor alone, with no load and no post-load, so these are the values an
	// absent chunk falls back to.
	const SAmbientLight ambient;
	EXPECT_EQ(ambient.ColorsFinal, 1);
	EXPECT_EQ(ambient.SecondAngleA, 100.0f);
	EXPECT_EQ(ambient.SecondAngleB, 100.0f);
	EXPECT_EQ(ambient.Value52, 20.0f);
	const SModelInstance model;
	EXPECT_EQ(model.Scale, 1.0f);
	EXPECT_EQ(model.Rotation.w, 1.0f);
	EXPECT_EQ(model.Rotation.x, 0.0f);
	// Light and particle instances start at scale 0, unlike a model instance, which starts at 1. A
	// source that leaves their scale out therefore gets 0.
	EXPECT_EQ(SLightInstance().Scale, 0.0f);
	EXPECT_EQ(SParticleInstance().Scale, 0.0f);
	EXPECT_EQ(SEffect().Value8, 1.0f);
}

TEST_F(LightEffectRecordsTest, AbsentChunksKeepTheirDefaults)
{
	// An ambient record with only its colours: every non-zero default stays.
	LoadImage(EntryImage(SAmbientLight::typeID, 1, [](IBinSaver &s) {
		CVec3 colour(4, 2, 0.8f);
		// Only chunk 41 is written. ColorsFinal stays 1, so the post-load must leave the colour at
		// 4 2 0.8.
		s.Add(41, &colour);
	}));
	PostLoadAll();
	const SAmbientLight *ambient = Record<SAmbientLight>(1);
	ASSERT_NE(ambient, nullptr);
	EXPECT_EQ(ambient->Color41, CVec3(4, 2, 0.8f));
	EXPECT_EQ(ambient->ColorsFinal, 1);
	EXPECT_EQ(ambient->SecondAngleB, 100.0f);
	EXPECT_EQ(ambient->Value52, 20.0f);
	ClearCache();
	// A particle without its bound reads the zero bound; an instance without
	// its rotation keeps the identity.
	LoadImage(EntryImage(SParticle::typeID, 2, [](IBinSaver &) {}));
	PostLoadAll();
	EXPECT_EQ(Record<SParticle>(2)->Bound.radius, 0.0f);
	ClearCache();
	LoadImage(EntryImage(SLightInstance::typeID, 3, [](IBinSaver &s) {
		float scale = 2;
		// Chunk 11 is the scale. Reading it back as 2 shows that the record was really loaded and
		// that the identity rotation is not just that of an untouched object.
		s.Add(11, &scale);
	}));
	PostLoadAll();
	EXPECT_EQ(Record<SLightInstance>(3)->Rotation.w, 1.0f);
	EXPECT_EQ(Record<SLightInstance>(3)->Scale, 2.0f);
}
} // namespace
