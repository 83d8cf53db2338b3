-- Rows whose owner is NULL: Contact/Orphan has no other, Contact/Mixed has
-- one of Smith's too.
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('U1', 'ann', 'Smith', 'Ann')
GO
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES
  ('U1', 'ASMITH', 'N')
GO
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES
  ('P3', 8, 'Contact', 'Orphan', NULL),
  ('P4', 8, 'Contact', 'Mixed', NULL),
  ('P5', 8, 'Contact', 'Mixed', 'U1')
GO
