#pragma once
// Render commands: how world objects say what is to be drawn without drawing
// it. When the render world visits an object, the object hands it small,
// serialisable commands: a kind (the class), the time interval in which the
// command applies (render-clock times, 0 = open), an optional fader, and the
// kind's data (a model with a placement or a timeline, an effect, a colour
// filter, a lightmap file). The render world keeps them with the object until
// it is visited again and turns them into scene objects.
//
// The world side only builds commands and hands each one to the visitor at
// once; the fields that the render world fills (executed, source, scene
// objects) start empty.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "world/records/db_external_records.h"
#include "world/view/animation_path.h"

namespace NVisit
{
// What a fader made for a command does.
enum EFaderMode : int32_t
{
	FADER_PRESENCE = 0, // follows its owner's presence, no timed fade
	FADER_OUT = 1,      // timed fade from 1 to 0
	FADER_IN = 2,       // timed fade from 0 to 1
};

// Everything a fader is made from.
struct SFaderParams
{
	int32_t mode = FADER_PRESENCE;
	uint32_t startTime = 0;
	// Time constant of the exponential approach, in fader seconds (1024
	// render-clock ticks); 0 for a presence fader.
	float timeConstant = 0;
	CObjectBase *owner = nullptr;
};

// Makes the fader node of a command (the caller takes the reference).
// Seam: the effects code installs the factory of its simple fader; until then
// commands carry no fader.
using TFaderFactory = CFuncBase<float> *(*)(const SFaderParams &params);
// Installs the factory (null removes it); answers the one it replaces.
TFaderFactory SetFaderFactory(TFaderFactory factory);

// How the objects of a command fade, given to every command constructor.
struct SFaderDesc
{
	bool useFader = false;
	// The object whose presence the fader follows.
	CPtr<CObjectBase> owner;
	// A timed fade instead of a presence fader.
	bool timed = false;
	// For a timed fade: out instead of in, its start on the render clock, and
	// its length in fader seconds, after which it is within 1% of its end.
	bool fadeOut = false;
	uint32_t startTime = 0;
	float duration = 0;

	// The parameters of the fader this description makes.
	SFaderParams GetFaderParams() const;
	// A new fader node (the caller takes the reference); null when useFader is
	// false or no factory is installed.
	CFuncBase<float> *CreateFader() const;

	// Chunks 2 useFader, 3 owner, 4 timed, 5 fadeOut (1 byte each but the
	// owner), 6 start time, 7 duration.
	int Serialize(IBinSaver &saver);
};

class CRenderCmd : public CObjectBase
{
public:
	bool IsExecuted() const { return executed != 0; }
	void SetExecuted(bool done) { executed = done ? 1 : 0; }
	uint32_t GetStartTime() const { return startTime; }
	uint32_t GetEndTime() const { return endTime; }
	// The visual object the command was recorded for (set by the render world).
	CObjectBase *GetSource() const { return pSource.GetPtr(); }
	void SetSource(CObjectBase *source) { pSource = source; }
	// What the render world built for the command.
	nstl::vector<CObj<CObjectBase>> &GetSceneObjects() { return sceneObjects; }
	const nstl::vector<CObj<CObjectBase>> &GetSceneObjects() const { return sceneObjects; }
	CFuncBase<float> *GetFader() const { return pFader.GetPtr(); }

	// Chunks 2 executed (1 byte), 3 start, 4 end, 5 source, 6 scene objects,
	// 8 fader. Every command writes this part as its chunk 1.
	int Serialize(IBinSaver &saver) override;

protected:
	CRenderCmd() = default;
	CRenderCmd(uint32_t start, uint32_t end, const SFaderDesc &faderDesc);

private:
	uint8_t executed = 0;
	uint32_t startTime = 0;
	uint32_t endTime = 0;
	CPtr<CObjectBase> pSource;
	nstl::vector<CObj<CObjectBase>> sceneObjects;
	CObj<CFuncBase<float>> pFader;
};

// Fields common to the model commands: tag (always 0 from the world side),
// partId (the lightmap region of the part drawn) and ownerId (the owning
// player's id, which picks the model's colour variant).

// A model drawn once at a fixed placement.
class CRenderCmdMeshStatic : public CRenderCmd
{
	OBJECT_BASIC_METHODS(CRenderCmdMeshStatic);

public:
	static constexpr uint32_t CLASS_ID = 0x13168D00;

	CRenderCmdMeshStatic() = default;
	// object: the terrain data the model is fitted to (held).
	CRenderCmdMeshStatic(uint32_t start, uint32_t end, NDb::SModel *model, const SFBTransform &transform,
		const nstl::vector<CVec2> &cells, uint8_t flag, CObjectBase *object, int32_t tag, int32_t partId, int32_t ownerId,
		const SFaderDesc &faderDesc);

	int32_t GetTag() const { return tag; }
	int32_t GetPartId() const { return partId; }
	int32_t GetOwnerId() const { return ownerId; }
	NDb::SModel *GetModel() const { return pModel.GetPtr(); }
	const SFBTransform &GetTransform() const { return transform; }
	uint8_t GetFlag() const { return flag; }
	const nstl::vector<CVec2> &GetCells() const { return cells; }
	CObjectBase *GetObject() const { return pObject.GetPtr(); }

	// Chunk 1 the base, 2 tag, 3 partId, 4 ownerId, 5 model, 6 transform
	// (128 raw bytes), 7 flag, 8 cells, 9 object.
	int Serialize(IBinSaver &saver) override;

private:
	int32_t tag = 0;
	int32_t partId = 0;
	int32_t ownerId = 0;
	NDb::CRecordRef<NDb::SModel> pModel;
	SFBTransform transform;
	uint8_t flag = 0;
	nstl::vector<CVec2> cells;
	CObj<CObjectBase> pObject;
};

// A model animated with an animation set along a timeline.
class CRenderCmdAnimMesh : public CRenderCmd
{
	OBJECT_BASIC_METHODS(CRenderCmdAnimMesh);

public:
	static constexpr uint32_t CLASS_ID = 0xB4501183;

	CRenderCmdAnimMesh() = default;
	CRenderCmdAnimMesh(uint32_t start, uint32_t end, NDb::SModel *model, NDb::SAnimSet *animSet,
		const nstl::vector<SPlacedPart> &parts, const nstl::vector<CVec2> &cells, uint8_t flag, CObjectBase *object, int32_t tag,
		int32_t partId, int32_t ownerId, const SFaderDesc &faderDesc);

	int32_t GetTag() const { return tag; }
	int32_t GetPartId() const { return partId; }
	int32_t GetOwnerId() const { return ownerId; }
	NDb::SModel *GetModel() const { return pModel.GetPtr(); }
	NDb::SAnimSet *GetAnimSet() const { return pAnimSet.GetPtr(); }
	const nstl::vector<SPlacedPart> &GetParts() const { return parts; }
	uint8_t GetFlag() const { return flag; }
	const nstl::vector<CVec2> &GetCells() const { return cells; }
	CObjectBase *GetObject() const { return pObject.GetPtr(); }

	// Chunk 1 the base, 2 tag, 3 partId, 4 ownerId, 5 model, 6 animation set,
	// 7 parts, 8 flag, 9 cells, 10 object.
	int Serialize(IBinSaver &saver) override;

private:
	int32_t tag = 0;
	int32_t partId = 0;
	int32_t ownerId = 0;
	NDb::CRecordRef<NDb::SModel> pModel;
	NDb::CRecordRef<NDb::SAnimSet> pAnimSet;
	nstl::vector<SPlacedPart> parts;
	uint8_t flag = 0;
	nstl::vector<CVec2> cells;
	CObj<CObjectBase> pObject;
};

// A model moved along a timeline without animation of its own (attached objects).
class CRenderCmdMesh : public CRenderCmd
{
	OBJECT_BASIC_METHODS(CRenderCmdMesh);

public:
	static constexpr uint32_t CLASS_ID = 0xB4501180;

	CRenderCmdMesh() = default;
	CRenderCmdMesh(uint32_t start, uint32_t end, NDb::SModel *model, const nstl::vector<SPlacedPart> &parts, int32_t tag,
		int32_t partId, const SFaderDesc &faderDesc);

	int32_t GetTag() const { return tag; }
	int32_t GetPartId() const { return partId; }
	NDb::SModel *GetModel() const { return pModel.GetPtr(); }
	const nstl::vector<SPlacedPart> &GetParts() const { return parts; }

	// Chunk 1 the base, 2 tag, 3 partId, 4 model, 5 parts.
	int Serialize(IBinSaver &saver) override;

private:
	int32_t tag = 0;
	int32_t partId = 0;
	NDb::CRecordRef<NDb::SModel> pModel;
	nstl::vector<SPlacedPart> parts;
};

// An effect played along a timeline, from the command's start.
class CRenderCmdEffect : public CRenderCmd
{
	OBJECT_BASIC_METHODS(CRenderCmdEffect);

public:
	static constexpr uint32_t CLASS_ID = 0xB4501181;

	CRenderCmdEffect() = default;
	CRenderCmdEffect(uint32_t start, uint32_t end, NDb::SEffect *effect, const nstl::vector<SPlacedPart> &parts, int32_t tag,
		int32_t partId, const SFaderDesc &faderDesc);

	int32_t GetTag() const { return tag; }
	int32_t GetPartId() const { return partId; }
	NDb::SEffect *GetEffect() const { return pEffect.GetPtr(); }
	const nstl::vector<SPlacedPart> &GetParts() const { return parts; }
	uint32_t GetEffectStart() const { return effectStart; }

	// Chunk 1 the base, 2 tag, 3 partId, 4 effect, 5 parts, 6 effect start.
	int Serialize(IBinSaver &saver) override;

private:
	int32_t tag = 0;
	int32_t partId = 0;
	NDb::CRecordRef<NDb::SEffect> pEffect;
	nstl::vector<SPlacedPart> parts;
	uint32_t effectStart = 0;
};

// A colour filter over what the commands recorded before it for the same
// object built. Never faded.
class CRenderCmdPostFilter : public CRenderCmd
{
	OBJECT_BASIC_METHODS(CRenderCmdPostFilter);

public:
	static constexpr uint32_t CLASS_ID = 0xB4501184;

	CRenderCmdPostFilter() = default;
	CRenderCmdPostFilter(uint32_t start, uint32_t end, const CVec4 &filter);

	const CVec4 &GetFilter() const { return filter; }
	// The commands it applies to, gathered by the render world when it is recorded.
	const nstl::vector<CPtr<CRenderCmd>> &GetCollected() const { return collected; }
	void AddCollected(CRenderCmd *command) { collected.push_back(command); }

	// Chunk 1 the base, 2 filter (16 raw bytes), 3 collected commands.
	int Serialize(IBinSaver &saver) override;

private:
	CVec4 filter;
	nstl::vector<CPtr<CRenderCmd>> collected;
};

// Applies the lightmaps stored in a file to what was built before. Never faded.
class CRenderCmdApplyLightmaps : public CRenderCmd
{
	OBJECT_BASIC_METHODS(CRenderCmdApplyLightmaps);

public:
	static constexpr uint32_t CLASS_ID = 0x1316C540;

	CRenderCmdApplyLightmaps() = default;
	CRenderCmdApplyLightmaps(uint32_t start, uint32_t end, const nstl::string &fileName);

	const nstl::string &GetFileName() const { return fileName; }

	// Chunk 1 the base, 2 the file name.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::string fileName;
};
} // namespace NVisit
