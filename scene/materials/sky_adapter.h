#pragma once
// The sky adapter: the cube texture node that the materials of a view use
// as their environment cube. It follows a source (in practice the cube
// texture loader of the view's ambient sky) and yields the source's cube
// texture; a new source makes every reader rebuild once.
#include "fileio/value_nodes.h"
#include "gfx/texture.h"

namespace NGScene
{
using TCubeTextureNode = CPtrFuncBase<NGfx::CCubeTexture>;

class CSkyAdapter : public CPtrFuncBase<NGfx::CCubeTexture>
{
	OBJECT_BASIC_METHODS(CSkyAdapter);

public:
	// Holds the new source (or none), drops the cube it yielded and moves its
	// own version so that readers see the change.
	void SetSource(TCubeTextureNode *newSource);
	TCubeTextureNode *GetSource() const { return source.GetPtr(); }

	// Refreshes the source; true when its version moved since last seen.
	bool NeedUpdate() override;
	// Takes the source's cube texture (building it when missing), or none.
	void Recalc() override;
	// Chunk 2: the source.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<TCubeTextureNode> source;
	int seenVersion = 0;
};
} // namespace NGScene
