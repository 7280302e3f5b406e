#include "http/root_certificate_store.hpp"

#include <climits>
#include <string_view>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace plumoki {
namespace {

// Called by libcurl for each new TLS context, after its own (empty) trust setup.
CURLcode install_store(CURL*, void* ssl_ctx, void* store) {
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

// The context hook hands over an OpenSSL context only when libcurl speaks TLS through OpenSSL.
bool curl_uses_openssl() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && info->ssl_version && std::string_view(info->ssl_version).starts_with("OpenSSL/");
}

}  // namespace

void RootCertificateStore::FreeStore::operator()(X509_STORE* store) const { X509_STORE_free(store); }

Result<RootCertificateStore> RootCertificateStore::parse(std::string_view pem) {
    if (!curl_uses_openssl()) return fail("the HTTP library does not use OpenSSL");
    if (pem.empty() || pem.size() > INT_MAX) return fail("no root certificates to verify servers with");

    RootCertificateStore roots(X509_STORE_new());
    if (!roots.store_) return fail("out of memory for the root certificates");
    // libcurl's default for its own stores: a trusted intermediate may anchor a chain.
    X509_STORE_set_flags(roots.store_.get(), X509_V_FLAG_PARTIAL_CHAIN);

    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return fail("out of memory for the root certificates");
    STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!items) return fail("the root certificates are damaged");

    int added = 0;
    bool stored = true;
    for (int i = 0; i < sk_X509_INFO_num(items); ++i) {
        X509* certificate = sk_X509_INFO_value(items, i)->x509;
        if (!certificate) continue;
        if (X509_STORE_add_cert(roots.store_.get(), certificate) != 1) stored = false;
        ++added;
    }
    sk_X509_INFO_pop_free(items, X509_INFO_free);
    if (!stored) return fail("the root certificates could not be stored");
    if (added == 0) return fail("no root certificates to verify servers with");
    return roots;
}

bool RootCertificateStore::apply_to(CURL* handle) const {
    // No file, directory or blob: the only trust is the store installed per context.
    return curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, install_store) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, store_.get()) == CURLE_OK;
}

}  // namespace plumoki
