/*
 * Makes and saves render commands, together with the faders they carry. Each constructor stores
 * its arguments and hands the fade description to the base, which makes the fader at once; the
 * description itself is not kept. When saving, a command writes the base part first and then its
 * own fields, numbered from 2 again because the base part sits in a chunk of its own.
 */
#include "world/view/render_cmd.h"

#include <cmath>

#include "misc/class_registry.h"

REGISTER_CLASS(NVisit::CRenderCmdMeshStatic::CLASS_ID, NVisit::CRenderCmdMeshStatic)
REGISTER_CLASS(NVisit::CRenderCmdAnimMesh::CLASS_ID, NVisit::CRenderCmdAnimMesh)
REGISTER_CLASS(NVisit::CRenderCmdMesh::CLASS_ID, NVisit::CRenderCmdMesh)
REGISTER_CLASS(NVisit::CRenderCmdEffect::CLASS_ID, NVisit::CRenderCmdEffect)
REGISTER_CLASS(NVisit::CRenderCmdPostFilter::CLASS_ID, NVisit::CRenderCmdPostFilter)
REGISTER_CLASS(NVisit::CRenderCmdApplyLightmaps::CLASS_ID, NVisit::CRenderCmdApplyLightmaps)

namespace NVisit
{
namespace
{
// Read when a command is constructed, so installing a factory later gives no fader to commands
// that already exist.
TFaderFactory faderFactory = nullptr;

// A fade whose time constant is duration x this is within 1% of its end
// after duration: exp(-duration / constant) = 0.01.
const double FADE_CONSTANT_PER_DURATION = -1.0 / std::log(0.01);
} // namespace

TFaderFactory SetFaderFactory(TFaderFactory factory)
{
	const TFaderFactory previous = faderFactory;
	faderFactory = factory;
	return previous;
}

SFaderParams SFaderDesc::GetFaderParams() const
{
	SFaderParams params;
	// The owner is passed on for a timed fade as well. An untimed one keeps the defaults: presence
	// mode, start 0 and time constant 0.
	params.owner = owner.GetPtr();
	if (timed)
	{
		params.mode = fadeOut ? FADER_OUT : FADER_IN;
		params.startTime = startTime;
		// The factor is about 0.217, so a duration of 2 gives a constant of about 0.434, and
		// exp(-2 / 0.434) is about 0.01.
		params.timeConstant = static_cast<float>(duration * FADE_CONSTANT_PER_DURATION);
	}
	return params;
}

CFuncBase<float> *SFaderDesc::CreateFader() const
{
	if (!useFader || faderFactory == nullptr)
		return nullptr;
	return faderFactory(GetFaderParams());
}

int SFaderDesc::Serialize(IBinSaver &saver)
{
	saver.Add(2, &useFader);
	saver.AddPtr(3, &owner);
	saver.Add(4, &timed);
	saver.Add(5, &fadeOut);
	saver.Add(6, &startTime);
	saver.Add(7, &duration);
	return 0;
}

// The fader is the only thing built here, and it may be null. The executed mark, the source and
// the scene objects keep their empty defaults.
CRenderCmd::CRenderCmd(uint32_t start, uint32_t end, const SFaderDesc &faderDesc)
	: startTime(start), endTime(end), pFader(faderDesc.CreateFader())
{
}

int CRenderCmd::Serialize(IBinSaver &saver)
{
	saver.Add(2, &executed);
	saver.Add(3, &startTime);
	saver.Add(4, &endTime);
	// The source goes through AddPtr and the fader through AddObj, in step with their CPtr and
	// CObj fields.
	saver.AddPtr(5, &pSource);
	saver.Add(6, &sceneObjects);
	// Id 7 is not used in this part; the fader is chunk 8.
	saver.AddObj(8, &pFader);
	return 0;
}

// The footprint is copied into cells, so the caller's vector need not outlive the call.
CRenderCmdMeshStatic::CRenderCmdMeshStatic(uint32_t start, uint32_t end, NDb::SModel *model, const SFBTransform &placement,
	const nstl::vector<CVec2> &footprint, uint8_t gridFlag, CObjectBase *object, int32_t objectTag, int32_t part, int32_t owner,
	const SFaderDesc &faderDesc)
	: CRenderCmd(start, end, faderDesc), tag(objectTag), partId(part), ownerId(owner), pModel(model), transform(placement),
	  flag(gridFlag), cells(footprint), pObject(object)
{
}

int CRenderCmdMeshStatic::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRenderCmd>(this);
	saver.Add(2, &tag);
	saver.Add(3, &partId);
	saver.Add(4, &ownerId);
	// The model is saved as a reference to its record, not as model data.
	saver.AddRecordRef(5, &pModel);
	saver.Add(6, &transform);
	saver.Add(7, &flag);
	saver.Add(8, &cells);
	saver.AddObj(9, &pObject);
	return 0;
}

// Takes a timeline of placed parts where the static command takes a single placement.
CRenderCmdAnimMesh::CRenderCmdAnimMesh(uint32_t start, uint32_t end, NDb::SModel *model, NDb::SAnimSet *animSet,
	const nstl::vector<SPlacedPart> &timeline, const nstl::vector<CVec2> &footprint, uint8_t gridFlag, CObjectBase *object,
	int32_t objectTag, int32_t part, int32_t owner, const SFaderDesc &faderDesc)
	: CRenderCmd(start, end, faderDesc), tag(objectTag), partId(part), ownerId(owner), pModel(model), pAnimSet(animSet),
	  parts(timeline), flag(gridFlag), cells(footprint), pObject(object)
{
}

int CRenderCmdAnimMesh::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRenderCmd>(this);
	saver.Add(2, &tag);
	saver.Add(3, &partId);
	saver.Add(4, &ownerId);
	saver.AddRecordRef(5, &pModel);
	// The animation set takes id 6, so flag, cells and object come one id later than in the static
	// command: 8, 9 and 10.
	saver.AddRecordRef(6, &pAnimSet);
	saver.Add(7, &parts);
	saver.Add(8, &flag);
	saver.Add(9, &cells);
	saver.AddObj(10, &pObject);
	return 0;
}

CRenderCmdMesh::CRenderCmdMesh(uint32_t start, uint32_t end, NDb::SModel *model, const nstl::vector<SPlacedPart> &timeline,
	int32_t objectTag, int32_t part, const SFaderDesc &faderDesc)
	: CRenderCmd(start, end, faderDesc), tag(objectTag), partId(part), pModel(model), parts(timeline)
{
}

int CRenderCmdMesh::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRenderCmd>(this);
	saver.Add(2, &tag);
	saver.Add(3, &partId);
	// This command has no owner id, so the model moves up to chunk 4 and the parts to 5.
	saver.AddRecordRef(4, &pModel);
	saver.Add(5, &parts);
	return 0;
}

// The effect's start is set from the command's own start but kept and saved as a separate field.
CRenderCmdEffect::CRenderCmdEffect(uint32_t start, uint32_t end, NDb::SEffect *effect, const nstl::vector<SPlacedPart> &timeline,
	int32_t objectTag, int32_t part, const SFaderDesc &faderDesc)
	: CRenderCmd(start, end, faderDesc), tag(objectTag), partId(part), pEffect(effect), parts(timeline), effectStart(start)
{
}

int CRenderCmdEffect::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRenderCmd>(this);
	saver.Add(2, &tag);
	saver.Add(3, &partId);
	saver.AddRecordRef(4, &pEffect);
	saver.Add(5, &parts);
	saver.Add(6, &effectStart);
	return 0;
}

// A default description has useFader false, so the base gets a null fader even when a factory is
// installed.
CRenderCmdPostFilter::CRenderCmdPostFilter(uint32_t start, uint32_t end, const CVec4 &colourFilter)
	: CRenderCmd(start, end, SFaderDesc()), filter(colourFilter)
{
}

int CRenderCmdPostFilter::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRenderCmd>(this);
	saver.Add(2, &filter);
	// Empty after construction and filled through AddCollected. It holds pointers to other
	// commands, not copies of them.
	saver.Add(3, &collected);
	return 0;
}

// Passes a default description too, so this command carries no fader.
CRenderCmdApplyLightmaps::CRenderCmdApplyLightmaps(uint32_t start, uint32_t end, const nstl::string &name)
	: CRenderCmd(start, end, SFaderDesc()), fileName(name)
{
}

int CRenderCmdApplyLightmaps::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRenderCmd>(this);
	saver.AddString(2, &fileName);
	return 0;
}
} // namespace NVisit
