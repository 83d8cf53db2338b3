-- A small database for the review's findings, worked out by hand in
-- tests/review/review_test.cpp. Owners: SYST00000001 (everyone), the codes
-- T1 "Team One", T2 (blank description) and T3 (granted to nobody), the
-- users' own ids, and ZZ9, which is nothing.
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('U1', 'amy', 'Adams', 'Amy'),
  ('U2', 'bob', 'Baker', 'Bob'),
  ('U3', 'cy', 'Cole', 'Cy'),
  ('U4', 'di', 'Dunn', 'Di'),
  ('U5', 'ed', 'Eve<&>', 'Ed "E"'),
  ('U6', 'fay', 'Fox', 'Fay')
GO
-- Baker is retired, Cole has no security row, Dunn's type is in lower case,
-- Eve's and Fox's type is none of the list's.
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES
  ('U1', 'AADAMS', 'N'), ('U2', 'BBAKER', 'R'), ('U4', 'DDUNN', 'n'), ('U5', 'EEVE', 'X'),
  ('U6', 'FFOX', 'X')
GO
INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES
  ('U1', 'T1'), ('U1', 'U1'), ('U2', 'T2'), ('U3', 'T2'), ('U5', 'T1')
GO
INSERT INTO sysdba.seccodes (seccodeid, seccodetype, seccodedesc) VALUES
  ('T1', 'G', 'Team One'), ('T2', 'G', ' '), ('T3', 'G', 'Team Three')
GO
-- Account/Mine and Account/MINE are one group of two owners; a Ticket group
-- and a type 5 row are no groups.
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES
  ('P01', 8, 'Account', 'Shared', 'SYST00000001'),
  ('P02', 8, 'Account', 'Mine', 'U1'),
  ('P03', 8, 'Contact', 'Team list', 'T1'),
  ('P04', 8, 'Contact', 'Old list', 'T2'),
  ('P05', 8, 'Opportunity', 'Orphan', 'ZZ9'),
  ('P06', 8, 'Opportunity', 'Unused team', 'T3'),
  ('P07', 8, 'Account', 'MINE', 'T1'),
  ('P09', 8, 'Ticket', 'Not a group', 'U1'),
  ('P10', 5, 'Account', 'A view', 'U1')
GO
