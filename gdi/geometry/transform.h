// Affine transforms (world, page, their composition) and the rounding GDI applies when a logical
// point becomes a device pixel. Knows no DCs and no pixels.
#pragma once

#include <cstdint>

#include "qel_gdi_api.h"

namespace qel::gdi {

// Row-vector convention as XFORM: x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy. Kept in double
// while composing; the world transform and the composed logical-to-device transform are stored with
// float coefficients, as the platform stores them.
struct Matrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// first applied, then then: the result maps p to then(first(p)).
Matrix Multiply(const Matrix& first, const Matrix& then);
bool Invert(const Matrix& m, Matrix* inverse);
Matrix FromXform(const XFORM& x);
XFORM ToXform(const Matrix& m);
bool IsIdentity(const Matrix& m);
// True when the matrix maps axis-aligned rectangles to axis-aligned rectangles.
bool IsAxisAligned(const Matrix& m);

// Device coordinates round half up: 0.5 -> 1, -0.5 -> 0, -2.5 -> -2 (probed under every mapping mode
// and fractional world offset). Values beyond the device range saturate there.
LONG RoundToDevice(double v);
POINT TransformRounded(const Matrix& m, LONG x, LONG y);
void TransformPoint(const Matrix& m, double x, double y, double* out_x, double* out_y);

}  // namespace qel::gdi
