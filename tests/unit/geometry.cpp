// Face assembly and winding checks for the recorded primitives.
#include "geometry.h"

#include <math.h>
#include <stddef.h>

Vec Sub(const Vec& a, const Vec& b)
{
    return { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
}

Vec Cross(const Vec& a, const Vec& b)
{
    return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
}

double Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double Length(const Vec& a)
{
    return sqrt(Dot(a, a));
}

// A primitive's vertices are cut into faces without copying its normals or positions apart, so
// WoundWithNormals can read both from the same vertex. Writing the bound as i + 3 < size keeps an
// empty list from underflowing, and leftover vertices that can't fill a face are dropped.
std::vector<std::vector<rec::Vertex>> Faces(const rec::Primitive& p)
{
    std::vector<std::vector<rec::Vertex>> faces;
    const std::vector<rec::Vertex>& v = p.v;
    switch (p.mode) {
    case GL_QUADS:
        for (size_t i = 0; i + 3 < v.size(); i += 4)
            faces.push_back({ v[i], v[i + 1], v[i + 2], v[i + 3] });
        break;
    // Each step takes one new pair, and the last two vertices are swapped so the outline goes
    // round instead of crossing itself: six vertices give 0 1 3 2 and then 2 3 5 4.
    case GL_QUAD_STRIP:
        for (size_t i = 0; i + 3 < v.size(); i += 2)
            faces.push_back({ v[i], v[i + 1], v[i + 3], v[i + 2] });
        break;
    case GL_TRIANGLES:
        for (size_t i = 0; i + 2 < v.size(); i += 3)
            faces.push_back({ v[i], v[i + 1], v[i + 2] });
        break;
    case GL_POLYGON:
        faces.push_back(v);
        break;
    default:
        break;
    }
    return faces;
}

// Summing over the edges, with the modulo closing the last one, gives a vector twice the face's
// area long. The unit square (0,0) (1,0) (1,1) (0,1) at z 0 gives (0, 0, 2).
Vec FaceNormal(const std::vector<rec::Vertex>& face)
{
    Vec n = { 0, 0, 0 };
    for (size_t i = 0; i < face.size(); i++) {
        const Vec& a = face[i].eye;
        const Vec& b = face[(i + 1) % face.size()].eye;
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return n;
}

testing::AssertionResult WoundWithNormals(const rec::Primitive& p)
{
    std::vector<std::vector<rec::Vertex>> faces = Faces(p);
    if (faces.empty())
        return testing::AssertionFailure() << "primitive " << p.mode << " makes no faces";
    for (size_t f = 0; f < faces.size(); f++) {
        Vec winding = FaceNormal(faces[f]);
        // The sum serves as well as the mean, since dividing by its length below cancels the
        // scale.
        Vec given = { 0, 0, 0 };
        for (const rec::Vertex& v : faces[f])
            for (int i = 0; i < 3; i++)
                given[i] += v.eyeNormal[i];
        double area = Length(winding);
        // This must come before the division, as a face without area has no winding direction.
        if (area < 1e-12)
            return testing::AssertionFailure() << "face " << f << " is degenerate";
        double agreement = Dot(winding, given) / (area * Length(given));
        // A cosine of 0.5 is 60 degrees, which leaves room for smoothed normals that lean away
        // from the flat face.
        if (agreement <= 0.5)
            return testing::AssertionFailure()
                   << "face " << f << " of " << faces.size() << " is wound against its normals (cos "
                   << agreement << ")";
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult SameMatrix(const rec::Mat& want, const rec::Mat& got, double tol)
{
    // The comparison is strict, so a tol of 0 accepts equal entries and rejects the smallest
    // difference.
    for (int i = 0; i < 16; i++)
        if (fabs(want[i] - got[i]) > tol) {
            testing::Message m;
            m << "entry " << i << ": want " << want[i] << ", got " << got[i] << "\nwant:";
            for (double x : want)
                m << " " << x;
            m << "\n got:";
            for (double x : got)
                m << " " << x;
            return testing::AssertionFailure() << m;
        }
    return testing::AssertionSuccess();
}
