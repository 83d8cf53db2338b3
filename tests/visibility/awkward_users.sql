-- Added to a generated database: users and groups whose names and rights the
-- generator does not make. Ids start with X, apart from the generator's.
-- Twins: names equal but for trailing blanks or case (Brown and "Brown ",
-- Dup and "DUP ", SMITH Ann and "SMITH " Ann), NULL and empty last names
-- (Ann), and ids with a trailing blank or in other letter case wherever one
-- id meets another.
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('X01', 'x01', '', 'Ann'),
  ('X02', 'x02', 'Brown ', 'Tom'),
  ('X03', 'x03', 'SMITH', 'ann'),
  ('X04', 'x04', 'abbott', 'zed'),
  ('X05', 'x05', 'Lab_Test', 'Kit'),
  ('X06', 'x06', 'Per%cent', 'Sam'),
  ('X07', 'x07', '[Bracket]', 'Bea'),
  ('X08', 'x08', 'O''Hara', 'Liam'),
  ('X09', 'x09', 'Nosec', 'Nina'),
  ('X10', 'x10', 'Tyler', 'Tess'),
  ('X11', 'x11', 'Gray', 'Gus'),
  ('X12', 'x12', NULL, NULL),
  ('X13', 'x13', 'Empty', ''),
  ('X14', 'x14', 'Dup', 'Dan'),
  ('X15', 'x15', 'DUP ', 'dan'),
  ('X16', 'x16', 'Dup', 'Dan'),
  ('X17', 'x17', 'Brown', 'Tom'),
  ('X18', 'x18', NULL, 'Ann'),
  ('X19 ', 'x19', 'Trail', 'Tia'),
  ('X20', 'x20', 'SMITH ', 'Ann')
GO
-- X09 has no security row; X10's type is in lower case; X11's type is no box's.
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES
  ('X01', 'X01', 'N'), ('X02', 'X02', 'N'), ('X03', 'X03', 'M'), ('X04', 'X04', 'N'),
  ('X05', 'X05', 'C'), ('X06', 'X06', 'V'), ('X07', 'X07', 'T'), ('X08', 'X08', 'N'),
  ('X10', 'X10', 'n'), ('X11', 'X11', 'X'), ('X12', 'X12', 'R'), ('X13', 'X13', 'P'),
  ('X14', 'X14', 'N'), ('X15', 'X15', 'M'), ('X16', 'X16', 'R'), ('X17', 'X17', 'N'),
  ('X18', 'X18', 'R'), ('x19', 'X19', 'N'), ('x20 ', 'X20', 'M')
GO
-- Grants: teams (one in other letter case), SYST00000001 and a user's own id
-- (both left out by the list), and another user's id. Then the same with
-- trailing blanks and other letter case on either side: a team granted as
-- 'F6UJ9A000004 ' and owning as 'f6uj9a000004', users' ids with blanks,
-- and SYST00000001 and an own id that differ from the user's only in case
-- and blanks (still left out).
INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES
  ('X14', 'F6UJ9A000001'), ('X15', 'f6uj9a000002'), ('X16', 'F6UJ9A000001'),
  ('X03', 'SYST00000001'), ('X05', 'X05'), ('X08', 'X07'), ('X09', 'F6UJ9A000003'),
  ('X19', 'F6UJ9A000004 '), ('x20 ', 'f6uj9a000004'), ('X16 ', 'x19'),
  ('x17', 'X02 '), ('X04 ', 'syst00000001 '), ('x19  ', 'X19'), ('X18', 'x01 ')
GO
-- Groups in families of other letter case, names equal but for case and
-- trailing blanks, a null name, a null type, other types and families, and
-- owner ids in other letter case and with trailing blanks.
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES
  ('XP01', 8, 'Contact', 'Hot Leads', 'X01'),
  ('XP02', 8, 'CONTACT', 'hot leads ', 'X01'),
  ('XP03', 8, 'Account', 'Brown Accounts', 'X02'),
  ('XP04', NULL, 'Opportunity', NULL, 'X02'),
  ('XP05', 5, 'Account', 'A View', 'X02'),
  ('XP06', 8, 'opportunity', 'Abbott Deals', 'X04'),
  ('XP07', 8, 'Account', '[Bracket] list', 'X07'),
  ('XP08', 8, 'Contact', 'Dup list', 'X14'),
  ('XP09', 8, 'contact', 'DUP LIST', 'X15'),
  ('XP10', 8, 'Ticket', 'Not a family', 'X10'),
  ('XP11', 8, 'Account', 'Percent accounts', 'x06'),
  ('XP12', 8, 'Account', 'Lab accounts', 'X05'),
  ('XP13', 8, 'Contact', 'Tyler''s', 'X10'),
  ('XP14', 8, 'Contact', 'Gray list', 'X11'),
  ('XP15', 8, 'Contact', 'Nosec list', 'X09'),
  ('XP16', 8, 'Account', 'Empty''s', 'X13'),
  ('XP17', 8, 'Opportunity', 'Nameless', 'X12'),
  ('XP18', 8, 'Contact', 'Hara''s', 'X08'),
  ('XP19', 8, 'Account', 'Tom''s accounts', 'X17'),
  ('XP20', 8, 'Contact', 'Null Ann''s', 'X18'),
  ('XP21', 8, 'Account', 'Trail team', 'f6uj9a000004'),
  ('XP22', 8, 'Contact', 'Trail own', 'x19  '),
  ('XP23', 8, 'Opportunity', 'Team four deals', 'F6UJ9A000004 '),
  ('XP24', 8, 'Contact', 'Smith twin list', 'x20'),
  ('XP25', 8, 'Account', 'Brown Accounts ', 'X02 ')
GO
