// OpenCV's core, linked from its archive, calls LAPACK and BLAS for large matrix decompositions
// and products, and GLX for its OpenGL interop. Linking those libraries would load and relocate
// them at every start, with the Fortran runtime and the X libraries they bring in (about 10 ms),
// though a run almost never reaches them: below about a hundred rows OpenCV uses its own code,
// and the program never makes an OpenGL context. So the core's calls land here, and the library
// is opened on the first one; the build links them this way only when the core's archive needs
// exactly these libraries (see this folder's CMakeLists.txt).

#include <cstddef>
#include <string>

#include <opencv2/core.hpp>

#include "platform/base/SharedLibrary.h"

namespace {

void* lapackLibrary() {
    static void* const opened = vx::SharedLibrary::open(VX_LAPACK_LIBRARY);
    return opened;
}

void* blasLibrary() {
    static void* const opened = vx::SharedLibrary::open(VX_BLAS_LIBRARY);
    return opened;
}

void* glxLibrary() {
    static void* const opened = vx::SharedLibrary::open(VX_GLX_LIBRARY);
    return opened;
}

// The library's function `name`; an OpenCV error when the library or the function is missing,
// which OpenCV's callers report like any failed operation.
template <typename Function> Function* needed(void* library, const char* soname, const char* name) {
    Function* function = nullptr;
    if (library == nullptr || !vx::SharedLibrary::bind(library, function, name))
        CV_Error(cv::Error::StsNotImplemented,
                 std::string("cannot load ") + name + " from " + soname);
    return function;
}

template <typename Function> Function* lapack(const char* name) {
    return needed<Function>(lapackLibrary(), VX_LAPACK_LIBRARY, name);
}

template <typename Function> Function* blas(const char* name) {
    return needed<Function>(blasLibrary(), VX_BLAS_LIBRARY, name);
}

// GLX's function `name`, or null when it is not installed: no OpenGL, as without a context.
template <typename Function> Function* glx(const char* name) {
    Function* function = nullptr;
    if (void* library = glxLibrary())
        vx::SharedLibrary::bind(library, function, name);
    return function;
}

} // namespace

// Hidden: the core's calls bind to these when the program is linked, while the libraries the
// program loads (Qt's, or the shared OpenCV core that the image codecs bring in) keep calling
// the real functions.
#pragma GCC visibility push(hidden)

// LAPACK's Fortran interface as OpenCV calls it: every argument by address, and the length of
// each character argument last, by value.
extern "C" {

void sgesv_(int* n, int* nrhs, float* a, int* lda, int* ipiv, float* b, int* ldb, int* info) {
    static auto* const function = lapack<decltype(sgesv_)>("sgesv_");
    function(n, nrhs, a, lda, ipiv, b, ldb, info);
}

void dgesv_(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb, int* info) {
    static auto* const function = lapack<decltype(dgesv_)>("dgesv_");
    function(n, nrhs, a, lda, ipiv, b, ldb, info);
}

void sgetrf_(int* m, int* n, float* a, int* lda, int* ipiv, int* info) {
    static auto* const function = lapack<decltype(sgetrf_)>("sgetrf_");
    function(m, n, a, lda, ipiv, info);
}

void dgetrf_(int* m, int* n, double* a, int* lda, int* ipiv, int* info) {
    static auto* const function = lapack<decltype(dgetrf_)>("dgetrf_");
    function(m, n, a, lda, ipiv, info);
}

void sposv_(char* uplo, int* n, int* nrhs, float* a, int* lda, float* b, int* ldb, int* info,
            std::size_t uploLength) {
    static auto* const function = lapack<decltype(sposv_)>("sposv_");
    function(uplo, n, nrhs, a, lda, b, ldb, info, uploLength);
}

void dposv_(char* uplo, int* n, int* nrhs, double* a, int* lda, double* b, int* ldb, int* info,
            std::size_t uploLength) {
    static auto* const function = lapack<decltype(dposv_)>("dposv_");
    function(uplo, n, nrhs, a, lda, b, ldb, info, uploLength);
}

void spotrf_(char* uplo, int* n, float* a, int* lda, int* info, std::size_t uploLength) {
    static auto* const function = lapack<decltype(spotrf_)>("spotrf_");
    function(uplo, n, a, lda, info, uploLength);
}

void dpotrf_(char* uplo, int* n, double* a, int* lda, int* info, std::size_t uploLength) {
    static auto* const function = lapack<decltype(dpotrf_)>("dpotrf_");
    function(uplo, n, a, lda, info, uploLength);
}

void sgesdd_(char* jobz, int* m, int* n, float* a, int* lda, float* s, float* u, int* ldu,
             float* vt, int* ldvt, float* work, int* lwork, int* iwork, int* info,
             std::size_t jobzLength) {
    static auto* const function = lapack<decltype(sgesdd_)>("sgesdd_");
    function(jobz, m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, iwork, info, jobzLength);
}

void dgesdd_(char* jobz, int* m, int* n, double* a, int* lda, double* s, double* u, int* ldu,
             double* vt, int* ldvt, double* work, int* lwork, int* iwork, int* info,
             std::size_t jobzLength) {
    static auto* const function = lapack<decltype(dgesdd_)>("dgesdd_");
    function(jobz, m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, iwork, info, jobzLength);
}

void sgels_(char* trans, int* m, int* n, int* nrhs, float* a, int* lda, float* b, int* ldb,
            float* work, int* lwork, int* info, std::size_t transLength) {
    static auto* const function = lapack<decltype(sgels_)>("sgels_");
    function(trans, m, n, nrhs, a, lda, b, ldb, work, lwork, info, transLength);
}

void dgels_(char* trans, int* m, int* n, int* nrhs, double* a, int* lda, double* b, int* ldb,
            double* work, int* lwork, int* info, std::size_t transLength) {
    static auto* const function = lapack<decltype(dgels_)>("dgels_");
    function(trans, m, n, nrhs, a, lda, b, ldb, work, lwork, info, transLength);
}

void sgeqrf_(int* m, int* n, float* a, int* lda, float* tau, float* work, int* lwork, int* info) {
    static auto* const function = lapack<decltype(sgeqrf_)>("sgeqrf_");
    function(m, n, a, lda, tau, work, lwork, info);
}

void dgeqrf_(int* m, int* n, double* a, int* lda, double* tau, double* work, int* lwork,
             int* info) {
    static auto* const function = lapack<decltype(dgeqrf_)>("dgeqrf_");
    function(m, n, a, lda, tau, work, lwork, info);
}

// BLAS's C interface; its order and transpose enumerations are passed as int.
void cblas_sgemm(int order, int transA, int transB, int m, int n, int k, float alpha,
                 const float* a, int lda, const float* b, int ldb, float beta, float* c, int ldc) {
    static auto* const function = blas<decltype(cblas_sgemm)>("cblas_sgemm");
    function(order, transA, transB, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void cblas_dgemm(int order, int transA, int transB, int m, int n, int k, double alpha,
                 const double* a, int lda, const double* b, int ldb, double beta, double* c,
                 int ldc) {
    static auto* const function = blas<decltype(cblas_dgemm)>("cblas_dgemm");
    function(order, transA, transB, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void cblas_cgemm(int order, int transA, int transB, int m, int n, int k, const void* alpha,
                 const void* a, int lda, const void* b, int ldb, const void* beta, void* c,
                 int ldc) {
    static auto* const function = blas<decltype(cblas_cgemm)>("cblas_cgemm");
    function(order, transA, transB, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void cblas_zgemm(int order, int transA, int transB, int m, int n, int k, const void* alpha,
                 const void* a, int lda, const void* b, int ldb, const void* beta, void* c,
                 int ldc) {
    static auto* const function = blas<decltype(cblas_zgemm)>("cblas_zgemm");
    function(order, transA, transB, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

// GLX: null, as with no current context, when it is not installed.
void* glXGetCurrentContext() {
    static auto* const function = glx<decltype(glXGetCurrentContext)>("glXGetCurrentContext");
    return function != nullptr ? function() : nullptr;
}

void* glXGetCurrentDisplay() {
    static auto* const function = glx<decltype(glXGetCurrentDisplay)>("glXGetCurrentDisplay");
    return function != nullptr ? function() : nullptr;
}

void* glXGetProcAddressARB(const unsigned char* name) {
    static auto* const function = glx<decltype(glXGetProcAddressARB)>("glXGetProcAddressARB");
    return function != nullptr ? function(name) : nullptr;
}

} // extern "C"

#pragma GCC visibility pop
