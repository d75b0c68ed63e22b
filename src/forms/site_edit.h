// Keeping the limits system in step with panel actions that change no
// limits field: saving a site (site.edit) and deleting a user (the event
// user.ondelete).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/env_map.h"
#include "forms/forms_phrases.h"

namespace qx {

/// The site form. When a site is saved (PARAM_sok "ok") and its owner's
/// isolation is on, the owner's isolated file system is remounted. An
/// ordinary user (access class 2) is always the owner of what it saves;
/// for an administrator the owner is PARAM_site_owner, or else the owner
/// in the panel's web-domain list. Returns `doc` as it came.
std::string SiteForm(const std::string& doc, EnvMap& env);

/// Puts the owner of the site PARAM_site_name in the panel's web-domain
/// list into `*owner`: empty when no line belongs to the site or it names
/// no owner. False with the error text in `*error` when PARAM_site_name is
/// empty.
bool FindSiteOwner(const EnvMap& env, std::string* owner, FormsPhrase* error);

/// The owner of `site` in the lines of a web-domain list: the "owner"
/// field of the first line whose "name" field is `site`, wherever the two
/// stand in the line. A "name" field with another value ends its line.
std::string SiteOwner(const std::vector<std::string>& lines, std::string_view site);

/// The user deletion event: removes the limits record of PARAM_user and
/// returns the document re-encoded.
std::string UserRemoval(const std::string& doc, EnvMap& env);

}  // namespace qx
