-- Added to a generated database with awkward_users.sql: rows that test how the
-- routes are written out rather than which groups they reach. Group names
-- that read as dates, hold commas and quotes, are NULL or empty, or are twins
-- of one owner under the server's comparison; codes whose description is
-- empty, blank, NULL or quoted, granted and owning under other spellings; a
-- user without a username; a team that also owns everyone's kind of group.
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('Y01', NULL, 'Nouser', 'Nils'),
  ('Y02', 'y02', 'Smith, Jr', 'Sam "Q"'),
  ('y03 ', 'y03', '2024-01-02', '')
GO
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES
  ('Y01', 'Y01', 'N'), ('y02 ', 'Y,02', 'M'), ('Y03', NULL, NULL)
GO
INSERT INTO sysdba.seccodes (seccodeid, seccodetype, seccodedesc) VALUES
  ('G01', 'G', ''), ('G02', 'G', '   '), ('G03', 'G', NULL), ('g04 ', 'G', 'Quote "team", 4'),
  ('G05', 'G', '2024-03-04 05:06:07')
GO
INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES
  ('Y01', 'G01'), ('Y01', 'G02'), ('Y01', 'G03'), ('Y01', 'G05'),
  ('y02', 'g01 '), ('Y02', 'G04'), ('Y02', 'Y01'),
  ('Y03', 'G01'), ('Y03 ', 'Y03'), ('y03', 'g05')
GO
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES
  ('YP01', 8, 'Account', '2024-01-02', 'Y01'),
  ('YP02', 8, 'account', '2024-01-02 ', 'y01'),
  ('YP03', 8, 'Account', NULL, 'Y01'),
  ('YP04', 8, 'Account', '', 'Y01 '),
  ('YP05', 8, 'Contact', 'a,b', 'Y01'),
  ('YP06', 8, 'Contact', 'say "hi"', 'Y01'),
  ('YP07', 8, 'Opportunity', 'Team, one', 'G01'),
  ('YP08', 8, 'opportunity', 'team, ONE ', 'g01'),
  ('YP09', 8, 'Opportunity', 'Team, one', 'G01 '),
  ('YP10', 8, 'Contact', 'Blank desc', 'g02 '),
  ('YP11', 8, 'Account', 'Null desc', 'G03'),
  ('YP12', 8, 'Contact', 'Quoted "x"', 'G04'),
  ('YP13', 8, 'Contact', '2025-12-31 23:59:59', 'G05'),
  ('YP14', 8, 'Account', 'Everyone''s, too', 'SYST00000001'),
  ('YP15', 8, 'Contact', 'every trailing ', 'syst00000001 '),
  ('YP16', 8, 'Contact', 'Every Trailing', 'SYST00000001'),
  ('YP17', 8, 'Account', 'Own and team', 'Y03'),
  ('YP18', 8, 'Account', 'own and TEAM', 'G05')
GO
