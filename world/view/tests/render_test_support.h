#pragma once
// Shared by the tests of the render descriptions: a render visitor and an AI
// visitor that record what they are handed, a fader factory that records
// what it is asked to make, an animator factory that times animations from a
// table, and the animation records the figures look their kinds up in.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "world/records/db_external_records.h"
#include "world/records/tests/db_record_test_helpers.h"
#include "world/view/figure_animator.h"
#include "world/view/render_cmd.h"
#include "world/view/render_visitor.h"

namespace NRenderTest
{
// One call the render visitor received.
struct SRenderCall
{
	enum EKind
	{
		RENDER_NODE,
		COMMAND,
		SOUND,
		WIND_MODEL,
		TERRAIN_OBJECT,
	};
	EKind kind = COMMAND;
	NDb::SModel *model = nullptr;
	CObj<NVisit::CRenderCmd> command;
	uint32_t time = 0;
	NDb::SSound *sound = nullptr;
	CVec3 position;
	NDb::SEffect *effect = nullptr;
	int32_t objectValue = 0;
	SFBTransform placement;
	// A terrain object's cells, grid selector, owner and geometry selector.
	size_t cells = 0;
	uint8_t gridSelector = 0;
	CObjectBase *owner = nullptr;
	int32_t geometrySelector = 0;
};

// Records every call in order. Commands are handled as the render world
// handles them: null and destroyed ones are ignored, each is stamped with the
// object being visited, and a colour filter collects the commands recorded
// before it in the same visit.
class CRecordingRenderVisitor : public NVisit::IRenderVisitor
{
public:
	std::vector<SRenderCall> calls;
	CObjectBase *current = nullptr;

	CObjectBase *CreateRenderNode(NDb::SModel *model) override
	{
		SRenderCall call;
		call.kind = SRenderCall::RENDER_NODE;
		call.model = model;
		calls.push_back(call);
		return nullptr;
	}
	void AddRenderCmd(NVisit::CRenderCmd *command) override
	{
		if (!IsValidObject(command))
			return;
		if (auto *filter = dynamic_cast<NVisit::CRenderCmdPostFilter *>(command))
		{
			for (const SRenderCall &call : calls)
			{
				if (call.kind == SRenderCall::COMMAND)
					filter->AddCollected(call.command);
			}
		}
		command->SetSource(current);
		SRenderCall call;
		call.command = command;
		calls.push_back(call);
	}
	void AddSound3D(uint32_t time, NDb::SSound *sound, CFuncBase<CVec3> *position) override
	{
		SRenderCall call;
		call.kind = SRenderCall::SOUND;
		call.time = time;
		call.sound = sound;
		if (position != nullptr)
			call.position = position->GetValue();
		calls.push_back(call);
	}
	void AddWindModel(uint32_t time, NDb::SEffect *effect, int32_t objectValue, const SFBTransform &placement) override
	{
		SRenderCall call;
		call.kind = SRenderCall::WIND_MODEL;
		call.time = time;
		call.effect = effect;
		call.objectValue = objectValue;
		call.placement = placement;
		calls.push_back(call);
	}

	CObjectBase *AddTerrainObject(NDb::SModel *model, const SFBTransform &placement, const nstl::vector<CVec2> &footprint,
		uint8_t gridSelector, CObjectBase *terrain, int32_t objectValue, CObjectBase *fader, CObjectBase *owner, int32_t,
		int32_t geometrySelector) override
	{
		const CObj<CObjectBase> heldTerrain(terrain), heldFader(fader);
		SRenderCall call;
		call.kind = SRenderCall::TERRAIN_OBJECT;
		call.model = model;
		call.placement = placement;
		call.cells = footprint.size();
		call.gridSelector = gridSelector;
		call.objectValue = objectValue;
		call.owner = owner;
		call.geometrySelector = geometrySelector;
		calls.push_back(call);
		return nullptr;
	}
	// The recorded calls of the kind, in order.
	std::vector<const SRenderCall *> Calls(SRenderCall::EKind kind) const
	{
		std::vector<const SRenderCall *> found;
		for (const SRenderCall &call : calls)
			if (call.kind == kind)
				found.push_back(&call);
		return found;
	}

	// The recorded commands of class T, in order.
	template <class T> std::vector<T *> Commands() const
	{
		std::vector<T *> found;
		for (const SRenderCall &call : calls)
		{
			if (call.kind == SRenderCall::COMMAND)
			{
				if (T *command = dynamic_cast<T *>(call.command.GetPtr()))
					found.push_back(command);
			}
		}
		return found;
	}
	size_t CountCommands() const { return Commands<NVisit::CRenderCmd>().size(); }
};

class CRecordingAIVisitor : public NVisit::IAIVisitor
{
public:
	int hulls = 0;
	int geometries = 0;
	CObjectBase *AddHullFromGeometry(CObjectBase *, const SHMatrix &, CObjectBase *, int32_t, int32_t) override
	{
		++hulls;
		return nullptr;
	}
	CObjectBase *AddAIGeometry(NDb::SAIGeometry *, const SHMatrix &, CObjectBase *, int32_t, int32_t) override
	{
		++geometries;
		return nullptr;
	}
};

// A fader that only remembers what it was made from.
class CTestFader : public CFuncBase<float>
{
	OBJECT_BASIC_METHODS(CTestFader);

public:
	int32_t mode = 0;
	uint32_t startTime = 0;
	float timeConstant = 0;
	CPtr<CObjectBase> owner;

	CTestFader() = default;
	explicit CTestFader(const NVisit::SFaderParams &params)
		: mode(params.mode), startTime(params.startTime), timeConstant(params.timeConstant), owner(params.owner)
	{
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(2, &mode);
		saver.Add(3, &startTime);
		saver.Add(4, &timeConstant);
		saver.AddPtr(5, &owner);
		return 0;
	}
};
constexpr uint32_t TEST_FADER_CLASS_ID = 0x7E57F001;

inline CFuncBase<float> *MakeTestFader(const NVisit::SFaderParams &params) { return new CTestFader(params); }

// Installs the recording fader factory for the life of the object.
class CTestFaderScope
{
	NVisit::TFaderFactory previous;

public:
	CTestFaderScope() : previous(NVisit::SetFaderFactory(&MakeTestFader)) {}
	~CTestFaderScope() { NVisit::SetFaderFactory(previous); }
};

// What the test animator knows of an animation: its length and its marks, in seconds.
struct SAnimationTiming
{
	float duration = 0;
	std::map<std::string, std::vector<float>> marks;
};
// By animation record number.
inline std::map<int32_t, SAnimationTiming> &AnimationTimings()
{
	static std::map<int32_t, SAnimationTiming> timings;
	return timings;
}

// Answers from the table for the animation it was last asked to play.
class CTestAnimator : public NWorld::IFigureAnimator
{
	OBJECT_NOCOPY_METHODS(CTestAnimator);

public:
	std::vector<int32_t> played;

	int32_t PlayAnimation(uint32_t, NDb::SBasicSkelAnim *animation, float, int32_t) override
	{
		if (animation == nullptr || AnimationTimings().count(animation->GetRecordNumber()) == 0)
			return -1;
		played.push_back(animation->GetRecordNumber());
		return static_cast<int32_t>(played.size()) - 1;
	}
	float GetDuration(int32_t handle) override
	{
		const SAnimationTiming *timing = Find(handle);
		return timing != nullptr ? timing->duration : 0.0f;
	}
	int GetTextKeyTimes(nstl::vector<float> *times, int32_t handle, const char *keyName) override
	{
		times->clear();
		const SAnimationTiming *timing = Find(handle);
		if (timing == nullptr)
			return 0;
		auto it = timing->marks.find(keyName);
		if (it == timing->marks.end())
			return 0;
		for (float time : it->second)
			times->push_back(time);
		return static_cast<int>(times->size());
	}

private:
	const SAnimationTiming *Find(int32_t handle) const
	{
		if (handle < 0 || handle >= static_cast<int32_t>(played.size()))
			return nullptr;
		auto it = AnimationTimings().find(played[static_cast<size_t>(handle)]);
		return it != AnimationTimings().end() ? &it->second : nullptr;
	}
};

inline NWorld::IFigureAnimator *MakeTestAnimator(NDb::SModel *) { return new CTestAnimator(); }

// Installs the table-driven animator factory for the life of the object.
class CTestAnimatorScope
{
	NWorld::TFigureAnimatorFactory previous;

public:
	CTestAnimatorScope() : previous(NWorld::SetFigureAnimatorFactory(&MakeTestAnimator)) {}
	~CTestAnimatorScope()
	{
		NWorld::SetFigureAnimatorFactory(previous);
		AnimationTimings().clear();
	}
};

// Loads record sources into a fresh record cache.
inline void LoadRecords(const std::string &source)
{
	NDb::ClearCache();
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(NDbTest::CompileSource(source, &image, &errors)) << errors;
	NDbTest::LoadImage(image);
	NDb::PostLoadAll();
}

// Writes an object with the structure saver and reads it back.
template <class T> CObj<T> SaveAndLoad(T *object)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		CObj<T> held(object);
		saver->AddObj(1, &held);
	}
	stream.Seek(0);
	CObj<T> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	return loaded;
}

inline bool SameTransform(const SFBTransform &a, const SFBTransform &b) { return a.forward == b.forward && a.backward == b.backward; }
} // namespace NRenderTest
