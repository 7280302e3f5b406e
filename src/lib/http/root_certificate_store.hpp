// The roots that server certificates are checked against, parsed once for the whole process.
// Every TLS connection shares this one store instead of re-reading the PEM bundle: a fresh
// connection per request would otherwise parse a few hundred certificates each time.
#pragma once

#include <memory>
#include <string_view>

#include <curl/curl.h>

#include "util/result.hpp"

typedef struct x509_store_st X509_STORE;

namespace plumoki {

class RootCertificateStore {
public:
    // Fails when the text holds no certificate or a damaged one.
    static Result<RootCertificateStore> parse(std::string_view pem);

    // Makes `handle` verify servers against these roots only; the store must outlive the
    // handle's connections (each TLS context takes its own reference, so it does).
    bool apply_to(CURL* handle) const;

private:
    struct FreeStore {
        void operator()(X509_STORE* store) const;
    };
    explicit RootCertificateStore(X509_STORE* store) : store_(store) {}
    std::unique_ptr<X509_STORE, FreeStore> store_;
};

}  // namespace plumoki
