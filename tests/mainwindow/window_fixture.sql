-- A small database for the main window's tests. Everyone sees the two groups
-- of SYST00000001; Smith Ann owns two more; Jones Ann sees a team's group
-- through secrights. Administrator has no usersecurity row, so is never listed.
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('SYST00000001', 'Admin', 'Administrator', 'System'),
  ('U6UJ9A000001', 'asmith', 'Smith', 'Ann'),
  ('U6UJ9A000002', 'sanderson', 'Anderson', 'Smith'),
  ('U6UJ9A000003', 'ajones', 'Jones', 'Ann'),
  ('U6UJ9A000004', 'sobrien', 'O''Brien', 'Sean'),
  ('U6UJ9A000005', 'avandyke', 'Van Dyke', 'Ann'),
  ('U6UJ9A000006', 'pjohnson', 'Johnson', 'Pat'),
  ('U6UJ9A000007', 'rbaker', 'Baker', 'Rita')
GO
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES
  ('U6UJ9A000001', 'ASMITH', 'N'),
  ('U6UJ9A000002', 'SANDERSON', 'M'),
  ('U6UJ9A000003', 'AJONES', 'C'),
  ('U6UJ9A000004', 'SOBRIEN', 'P'),
  ('U6UJ9A000005', 'AVANDYKE', 'V'),
  ('U6UJ9A000006', 'PJOHNSON', 'T'),
  ('U6UJ9A000007', 'RBAKER', 'R')
GO
INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES
  ('U6UJ9A000003', 'F6UJ9A000001')
GO
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid, basedon, createdate) VALUES
  ('PG0000000001', 8, 'Account', 'All Accounts', 'SYST00000001', NULL, '2004-02-05T14:03:09'),
  ('PG0000000002', 8, 'Contact', 'All Contacts', 'SYST00000001', NULL, NULL),
  ('PG0000000003', 8, 'Account', 'Smith Accounts', 'U6UJ9A000001', NULL, '2003-06-01T00:00:00'),
  ('PG0000000004', 8, 'Opportunity', 'Big Deals', 'U6UJ9A000001', NULL, '2004-12-31T23:59:59'),
  ('PG0000000005', 8, 'Contact', 'Team Contacts', 'F6UJ9A000001', NULL, '2010-10-10T10:10:10')
GO
