// URIParser: splits a URI into its parts.
#pragma once

#include <qel/foundation/base/object.h>
#include <qel/foundation/base/string.h>
#include <qel/platform/api.h>

#include <unordered_map>

namespace qel {

/// Splits a URI such as "scheme://user:password@host:port/path?key=value#fragment" into its parts, except the
/// fragment.
/// @threads one thread at a time.
class QEL_API URIParser : public Object {
    QEL_CLASS(URIParser, Object)

public:
    /// Sets the fields from @p uri; null counts as "". A part that the URI lacks becomes empty. A query that
    /// can't be parsed leaves `query` unchanged.
    /// @return false if @p uri is not a URI; the fields are not changed then.
    bool decodeURI(const char* uri);

    String scheme;   ///< in lower case
    String user;     ///< the user information before its first ":"
    String password; ///< the user information after its first ":"
    String host;     ///< as written; an IPv6 address without its brackets
    String port;     ///< as text
    String path;     ///< the segments joined by "/", without a leading "/"; escapes are kept
    /// The values by their keys in lower case, both without escapes; the last of equal keys counts.
    std::unordered_map<String, String> query;
};

} // namespace qel
