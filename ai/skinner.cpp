/*
 * Poses skin points with bone matrices and keeps the result as an AI geometry. NeedUpdate
 * refreshes the two watched inputs, and Recalc copies the models and flags into a new value once,
 * then hands the vertices to PoseSkinPoints, which overwrites them in place and renews the bound.
 */
#include "ai/skinner.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NAI::CSkinner::CLASS_ID, NAI::CSkinner)

namespace NAI
{
CSkinner::CSkinner(CPtrFuncBase<CFileSkinPoints> *skinPointsNode, CFuncBase<nstl::vector<SHMatrix>> *bindNode)
	: bind(bindNode), skinPoints(skinPointsNode)
{
}

bool CSkinner::NeedUpdate()
{
	// Separate locals keep || from skipping the second Refresh when the first input has changed.
	const bool skinChanged = skinPoints.Refresh();
	const bool bindChanged = bind.Refresh();
	return skinChanged || bindChanged;
}

void PoseSkinPoints(const CFileSkinPoints &skin, const nstl::vector<SHMatrix> &bones, CGeometryInfo *geometry)
{
	for (const auto &entry : skin.parts)
	{
		const SSkinPart &skinPart = entry.second;
		SGeometryPart &part = geometry->parts[entry.first];
		const size_t count = skinPart.vertices.size();
		// The list grows when needed, so posing into a geometry that has no parts yet also works.
		if (part.vertices.size() < count)
			part.vertices.resize(count);
		for (size_t k = 0; k < count; ++k)
		{
			CVec3 posed(0, 0, 0);
			if (k < skinPart.weights.size())
			{
				const SSkinWeights &w = skinPart.weights[k];
				const CVec3 &p = skinPart.vertices[k];
				for (int i = 0; i < 4 && w.weights[i] != 0; ++i)
				{
					// The skipped share is not spread over the other bones: with weights 0.5 and
					// 0.5 and the second bone missing, the vertex gets half of the first bone's
					// position.
					if (w.bones[i] >= bones.size())
						continue;
					const SHMatrix &m = bones[w.bones[i]];
					posed += CVec3(m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
								 m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
								 m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]) *
						w.weights[i];
				}
			}
			part.vertices[k] = posed;
		}
	}
	geometry->ComputeBound();
}

void CSkinner::Recalc()
{
	CPtrFuncBase<CFileSkinPoints> *skinNode = skinPoints.GetNode();
	CFuncBase<nstl::vector<SHMatrix>> *bindNode = bind.GetNode();
	if (skinNode == nullptr || bindNode == nullptr)
	{
		// Without both inputs an existing value stays as it is; otherwise readers get an empty
		// geometry instead of null.
		if (!IsValid(pValue))
			pValue = new CGeometryInfo;
		return;
	}
	const CFileSkinPoints *skin = skinNode->GetValue();
	if (!IsValid(pValue))
	{
		pValue = new CGeometryInfo;
		if (skin != nullptr)
			for (const auto &entry : skin->parts)
			{
				SGeometryPart &part = pValue->parts[entry.first];
				part.model = entry.second.model;
				part.flag = entry.second.flag;
				part.vertices.resize(entry.second.vertices.size());
			}
	}
	if (skin != nullptr)
		PoseSkinPoints(*skin, bindNode->GetValue(), pValue);
}

int CSkinner::Serialize(IBinSaver &saver)
{
	CObj<CFuncBase<nstl::vector<SHMatrix>>> bindNode = bind.GetNode();
	CObj<CPtrFuncBase<CFileSkinPoints>> skinNode = skinPoints.GetNode();
	saver.AddObj(2, &bindNode);
	saver.AddObj(3, &skinNode);
	if (saver.IsReading())
	{
		bind.SetNode(bindNode);
		skinPoints.SetNode(skinNode);
	}
	return 0;
}
} // namespace NAI
