// Matrix arithmetic and device rounding for the geometry room; pure functions, no state.
#include "transform.h"

#include <cmath>

#include "qel_gdi_limits.h"

namespace qel::gdi {

// Composes, inverts and applies affine matrices, then rounds points to device pixels.
// TransformRounded chains TransformPoint and RoundToDevice. Order matters in a product: scaling by
// 2, then moving by 5 gives dx 5; the reverse gives 10.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
  r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
  r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
  r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
  r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
  r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
  return r;
}

bool Invert(const Matrix& m, Matrix* inverse) {
  const double det = m.m11 * m.m22 - m.m12 * m.m21;
  // A refusal leaves *inverse untouched.
  if (det == 0 || !std::isfinite(det)) return false;
  Matrix r;
  r.m11 = m.m22 / det;
  r.m12 = -m.m12 / det;
  r.m21 = -m.m21 / det;
  r.m22 = m.m11 / det;
  // The offset is undone after the scale: factor 2 with dx 10 inverts to 0.5 with dx -5.
  r.dx = (m.m21 * m.dy - m.m22 * m.dx) / det;
  r.dy = (m.m12 * m.dx - m.m11 * m.dy) / det;
  *inverse = r;
  return true;
}

Matrix FromXform(const XFORM& x) {
  return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
}

XFORM ToXform(const Matrix& m) {
  return {static_cast<FLOAT>(m.m11), static_cast<FLOAT>(m.m12), static_cast<FLOAT>(m.m21),
          static_cast<FLOAT>(m.m22), static_cast<FLOAT>(m.dx),  static_cast<FLOAT>(m.dy)};
}

bool IsIdentity(const Matrix& m) {
  return m.m11 == 1 && m.m12 == 0 && m.m21 == 0 && m.m22 == 1 && m.dx == 0 && m.dy == 0;
}

// The second case covers quarter turns. The tests are exact, so a tiny rounding residue in a
// coefficient makes this false.
bool IsAxisAligned(const Matrix& m) {
  return (m.m12 == 0 && m.m21 == 0) || (m.m11 == 0 && m.m22 == 0);
}

LONG RoundToDevice(double v) {
  if (!(v == v)) return 0;  // NaN from a degenerate transform lands on the origin
  const double r = std::floor(v + 0.5);
  // The limits are compared as doubles, before the cast, because converting an out-of-range double
  // to LONG is undefined; infinities saturate here too.
  if (r > kMaxDeviceCoordinate) return kMaxDeviceCoordinate;
  if (r < -kMaxDeviceCoordinate) return -kMaxDeviceCoordinate;
  return static_cast<LONG>(r);
}

void TransformPoint(const Matrix& m, double x, double y, double* out_x, double* out_y) {
  *out_x = x * m.m11 + y * m.m21 + m.dx;
  *out_y = x * m.m12 + y * m.m22 + m.dy;
}

POINT TransformRounded(const Matrix& m, LONG x, LONG y) {
  double dx = 0, dy = 0;
  TransformPoint(m, x, y, &dx, &dy);
  return {RoundToDevice(dx), RoundToDevice(dy)};
}

}  // namespace qel::gdi
