#include "core/FileFinder.h"

CPFileFinder::CPFileFinder(const std::string& pattern) : m_pattern(pattern) {}

CPFileFinder::~CPFileFinder() = default;

HRESULT CPFileFinder::FindFirst()
{
    // The matches are taken once, so entries created or removed while the
    // caller walks the list do not disturb it.
    m_matches = FindFiles(m_pattern);
    m_index = 0;
    if (m_matches.empty()) {
        m_current = FindData();
        m_name.clear();
        return E_FAIL;
    }
    m_current = m_matches[0];
    m_name = m_current.name;
    return S_OK;
}

bool CPFileFinder::FindNext()
{
    if (m_index + 1 >= m_matches.size())
        return false;
    ++m_index;
    m_current = m_matches[m_index];
    m_name = m_current.name;
    return true;
}

const std::string& CPFileFinder::GetName() const { return m_name; }
const FindData& CPFileFinder::GetFindData() const { return m_current; }
const std::string& CPFileFinder::GetPattern() const { return m_pattern; }
