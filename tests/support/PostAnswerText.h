#pragma once
// The text of long posts as blogs send them, for the tests and benches of
// answers that carry posts: a paragraph as the editor has it (markup as
// dense as a post of tables and styled text), and as the wire carries it.
#include <cstddef>
#include <string>

inline std::string plainParagraph(int seed)
{
    return "<TR><TD CLASS=\"c\"><B>" + std::to_string(seed)
           + "</B></TD><TD><A HREF=\"http://example.com/\">link</A> &amp; caf\xe9</TD></TR>\r\n";
}

inline std::string wireParagraph(int seed)
{
    return "&lt;TR&gt;&lt;TD CLASS=&quot;c&quot;&gt;&lt;B&gt;" + std::to_string(seed)
           + "&lt;/B&gt;&lt;/TD&gt;&lt;TD&gt;&lt;A HREF=&quot;http://example.com/&quot;&gt;link&lt;/A&gt; "
             "&amp;amp; caf\xc3\xa9&lt;/TD&gt;&lt;/TR&gt;\r\n";
}

// The wire text of a post body of at least `bytes` as the editor has it.
inline std::string escapedBody(size_t bytes, int seed)
{
    const size_t n = (bytes + plainParagraph(seed).size() - 1) / plainParagraph(seed).size();
    const std::string paragraph = wireParagraph(seed);
    std::string body;
    body.reserve(n * paragraph.size());
    for (size_t i = 0; i < n; ++i)
        body += paragraph;
    return body;
}
