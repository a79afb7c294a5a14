#pragma once
// The object fader: the game view wraps a faded object (a render node) in
// one, hands it to the caller in place of the object, and updates it once
// per drawn frame before drawing; each part of the node gets the fader's
// value, times its own part fader when it has one.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/nstl/vector.h"

namespace NGScene
{
class CObjectFader : public CObjectBase
{
	OBJECT_BASIC_METHODS(CObjectFader);

public:
	CObjectFader() = default;
	// Part faders (may be empty) follow the order of the node's objects;
	// a null one leaves its part to the overall fade.
	CObjectFader(CObjectBase *object, CFuncBase<float> *fader, const nstl::vector<CFuncBase<float> *> &partFaders);

	// Carries the fades onto the parts; false when nothing is left to do:
	// the fader or the object is gone, or the object is not a render node.
	bool Update();
	CObjectBase *GetObject() const { return object.GetPtr(); }
	CFuncBase<float> *GetFader() const { return fader.node.GetPtr(); }
	// 2 fader, 3 object, 4 part faders.
	int Serialize(IBinSaver &saver) override;

private:
	struct SWatch
	{
		CObj<CFuncBase<float>> node;
		int version = 0;
		float Refresh();
		int Serialize(IBinSaver &saver);
	};
	SWatch fader;
	// Owning: whoever holds the fader keeps the faded object, whose parts
	// leave the scene with it.
	CObj<CObjectBase> object;
	nstl::vector<SWatch> partFaders;
};

// Installs the fader creator and updater into the game view's creators.
void InstallFaders();
} // namespace NGScene
