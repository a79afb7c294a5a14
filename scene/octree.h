#pragma once
// The loose oc-tree of cubic cells. Each object lives in exactly
// one cell, chosen from its bounding sphere on the way down from the root: the
// first cell whose edge is at most 8 x radius / sqrt(3), or a cell of the
// smallest edge. A cell's loose bound (centre of the cube, radius
// 0.75 x sqrt(3) x edge) covers everything that can live in it, so a walk
// tests one sphere per cell and skips the objects of a rejected subtree.
//
// The descent never tests whether a centre lies inside the root cube: an
// object outside it lands in a cell on the cube's boundary.
#include <cmath>

#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/object_base.h"

template <class TCell, int MinEdge> class COcTreeNode : public CObjectBase
{
public:
	CVec3 corner;
	float edge = 0;
	CObj<TCell> children[8];
	CPtr<TCell> parent;

	// Cells are never cloned.
	CObjectBase *Clone() const override { return nullptr; }
	virtual bool IsEmpty() { return false; }

	// The cell in which an object with this bounding sphere lives; missing cells are made on the way.
	TCell *FindCell(const CVec3 &centre, float radius)
	{
		TCell *cell = static_cast<TCell *>(this);
		for (;;)
		{
			if (cell->edge <= static_cast<float>(MinEdge) || radius >= cell->edge * SQRT3 / 8)
				return cell;
			const float half = cell->edge / 2;
			int index = 0;
			if (cell->corner.x + half <= centre.x)
				index |= 1;
			if (cell->corner.y + half <= centre.y)
				index |= 2;
			if (cell->corner.z + half <= centre.z)
				index |= 4;
			if (!cell->children[index])
			{
				TCell *child = new TCell;
				child->corner = CVec3(cell->corner.x + ((index & 1) ? half : 0), cell->corner.y + ((index & 2) ? half : 0),
					cell->corner.z + ((index & 4) ? half : 0));
				child->edge = half;
				child->parent = cell;
				cell->children[index] = child;
			}
			cell = cell->children[index].GetPtr();
		}
	}

	// The bound's centre moved by the transform node's forward matrix, the
	// radius the distance to the farthest corner of the bound's oriented box.
	TCell *FindCellForBound(CFuncBase<SFBTransform> *transform, const SBound &bound)
	{
		const SHMatrix &m = transform->GetValue().forward;
		const CVec4 centre = m.TransformPoint(bound.centre);
		return FindCell(centre.GetXYZ(), std::sqrt(GetBoxCornerDist2(bound, m)));
	}

	// Releases every child subtree that holds nothing; answers whether this
	// cell and its remaining children are empty. The cell itself stays.
	bool PruneEmpty()
	{
		bool result = static_cast<TCell *>(this)->IsEmpty();
		for (CObj<TCell> &child : children)
		{
			if (!child)
				continue;
			if (child->PruneEmpty())
				child = nullptr;
			else
				result = false;
		}
		return result;
	}

	// Centre of the cube and radius 0.75 x sqrt(3) x edge in w.
	CVec4 GetBoundSphere() const
	{
		const float h = edge / 2;
		return CVec4(corner.x + h, corner.y + h, corner.z + h, 0.75f * SQRT3 * edge);
	}

	int Serialize(IBinSaver &saver) override
	{
		saver.DataChunk(1, &corner, 12, 1);
		saver.DataChunk(2, &edge, 4, 1);
		for (int i = 0; i < 8; ++i)
			saver.AddObj(static_cast<uint8_t>(10 + i), &children[i]);
		saver.AddPtr(20, &parent);
		return 0;
	}

	static constexpr float SQRT3 = 1.7320508f;
};
