// URIParser: the parts of a URI as strings.
#pragma once

#include <qel/foundation/base/object.h>
#include <qel/foundation/base/string.h>
#include <qel/platform/api.h>

#include <unordered_map>

namespace qel {

/// Takes a URI apart, as "scheme://user:password@host:port/path?key=value#fragment". The fragment is not
/// kept.
/// @threads one at a time.
class QEL_API URIParser : public Object {
    QEL_CLASS(URIParser, Object)

public:
    /// Fills the fields from @p uri; a part that the URI lacks becomes empty. A null @p uri is "".
    /// A query that can't be taken apart leaves `query` as it was.
    /// @return false for what is no URI; the fields are left alone then.
    bool decodeURI(const char* uri);

    String scheme;   ///< in lower case
    String user;     ///< the user information up to its first ":"
    String password; ///< the user information behind its first ":"
    String host;     ///< as written; an IPv6 address without its brackets
    String port;     ///< as text
    String path;     ///< the segments joined by "/", without a leading one; escapes stay
    /// From keys in lower case to values, both without escapes; the last of equal keys counts.
    std::unordered_map<String, String> query;
};

} // namespace qel
